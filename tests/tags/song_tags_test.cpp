// Tags on downloaded songs: what is missing is added and nothing else changes; a song that cannot
// or must not be written (read-only, a symlink, not really a song, a tag too large to read) stays
// byte for byte as it was, for both writers; a WMA gets its ASF attributes; a large frame is read
// with bounded memory.
#include <gtest/gtest.h>

#include <QProcess>
#include <sys/stat.h>
#include <taglib/asffile.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2header.h>
#include <taglib/privateframe.h>

#include <filesystem>
#include <random>

#include "SongFixtures.h"
#include "support/MemoryPeak.h"
#include "support/TempFolder.h"
#include "tags/core/EmbeddedLyrics.h"
#include "tags/core/SongTags.h"

using namespace tagtest;

namespace {

// A file replaced by writing a new one and renaming it gets a new inode, so an unchanged inode
// together with unchanged bytes shows the song was not rewritten.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

TEST(SongTags, AnUntaggedMp3GetsTitleArtistAndAlbumAndKeepsItsAudio) {
    TempFolder dir;
    const std::string audio = SilentMp3();
    const std::string song = dir.Write("song.mp3", audio);

    EXPECT_EQ(AddMissingSongTags(song, SongFormat::Mp3, {"晴天", "周杰伦", "叶惠美"}), "");

    EXPECT_EQ(FrameTexts(song, "TIT2"), std::vector<std::string>{"晴天"});
    EXPECT_EQ(FrameTexts(song, "TPE1"), std::vector<std::string>{"周杰伦"});
    EXPECT_EQ(FrameTexts(song, "TALB"), std::vector<std::string>{"叶惠美"});
    TagLib::MPEG::File file(song.c_str());
    EXPECT_EQ(file.ID3v2Tag()->header()->majorVersion(), 4u);
    const std::string bytes = TempFolder::Read(song);
    // The tag goes in front of the audio, so the original bytes must still be the file's exact
    // tail.
    EXPECT_TRUE(bytes.size() > audio.size() && bytes.compare(bytes.size() - audio.size(), audio.size(), audio) == 0)
        << "the audio frames changed";
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"song.mp3"});  // no copy left behind
}

TEST(SongTags, ATaggedSongKeepsEveryFrameAndItsVersionAndGetsOnlyWhatIsMissing) {
    TempFolder dir;
    const std::string song = dir.Write("song.mp3", SilentMp3());
    PutId3v2(
        song,
        [](TagLib::ID3v2::Tag& tag) {
            tag.addFrame(TextFrame("TPE1", "Old Artist"));
            auto* comment = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF16);
            comment->setText("kept comment");
            tag.addFrame(comment);
        },
        3, true);

    // The row's artist differs from the tag's, and the tag's "Old Artist" must win because only
    // absent frames are added; the empty album is not written at all.
    EXPECT_EQ(AddMissingSongTags(song, SongFormat::Mp3, {"Title", "New Artist", ""}), "");

    EXPECT_EQ(FrameTexts(song, "TIT2"), std::vector<std::string>{"Title"});
    EXPECT_EQ(FrameTexts(song, "TPE1"), std::vector<std::string>{"Old Artist"});
    EXPECT_EQ(FrameTexts(song, "COMM"), std::vector<std::string>{"kept comment"});
    EXPECT_TRUE(FrameTexts(song, "TALB").empty());  // an album the row does not know is not written
    TagLib::MPEG::File file(song.c_str());
    // PutId3v2 saved this tag as version 3 with an ID3v1 tag, and both must survive the update.
    EXPECT_EQ(file.ID3v2Tag()->header()->majorVersion(), 3u);
    ASSERT_TRUE(file.hasID3v1Tag());
    EXPECT_EQ(file.ID3v1Tag()->comment(), "v1 comment");
}

TEST(SongTags, ASongThatHasEveryTagIsNotRewritten) {
    TempFolder dir;
    const std::string song = dir.Write("song.mp3", SilentMp3());
    PutId3v2(song, [](TagLib::ID3v2::Tag& tag) {
        for (const char* id : {"TIT2", "TPE1", "TALB"}) tag.addFrame(TextFrame(id, "had"));
    });
    const std::string before = TempFolder::Read(song);
    const ino_t inode = InodeOf(song);

    // All three frames already exist, so the call must succeed without touching the file.
    EXPECT_EQ(AddMissingSongTags(song, SongFormat::Mp3, {"a", "b", "c"}), "");

    EXPECT_TRUE(TempFolder::Read(song) == before);
    EXPECT_EQ(InodeOf(song), inode);
}

// A song a writer must leave alone: how to make it, and the reason the writer gives.
struct UntouchableCase {
    const char* name;
    std::function<std::string(TempFolder&)> make;  // returns the path handed to the writer
    std::string reason;                            // a part of the error text
};

// gtest finds this overload and prints the case's name instead of dumping its members in failure
// messages.
void PrintTo(const UntouchableCase& c, std::ostream* os) {
    *os << c.name;
}

std::string RandomBytes(size_t size) {
    // The fixed seed makes the garbage the same bytes on every run.
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

const UntouchableCase kUntouchable[] = {
    {"ReadOnly",
     [](TempFolder& d) {
         const std::string song = d.Write("song.mp3", SilentMp3());
         ::chmod(song.c_str(), 0444);
         return song;
     },
     "只读"},
    {"Symlink",
     [](TempFolder& d) {
         d.Write("real.mp3", SilentMp3());
         // The link target is relative, so it resolves to real.mp3 inside the same folder.
         std::filesystem::create_symlink("real.mp3", d.File("song.mp3"));
         return d.File("song.mp3");
     },
     "符号链接"},
    {"HtmlSavedAsMp3",
     [](TempFolder& d) {
         return d.Write("song.mp3", "<html><body>404 – not here</body></html>" + std::string(5000, ' '));
     },
     "不是有效的 MP3 文件"},
    {"Garbage", [](TempFolder& d) { return d.Write("song.mp3", RandomBytes(200000)); }, "不是有效的 MP3 文件"},
    {"TagClaimsTwoHundredMegabytes",
     [](TempFolder& d) {
         // 200 MB as four seven-bit bytes: 0x0C800000 = 0x64 0x00 0x00 0x00 shifted into place.
         const std::string header{'I', 'D', '3', 4, 0, 0, 0x64, 0, 0, 0};
         // The file itself is only 10 + 20 × 417 = 8350 bytes, so this case tests the size the
         // header claims, not the size of the file.
         return d.Write("song.mp3", header + SilentMp3(20));
     },
     "标签过大"},
};

class UntouchableSong : public ::testing::TestWithParam<UntouchableCase> {};

// Each writer gets its own fresh folder and song; the files in the folder and the song's bytes are
// taken before the call and must be identical after it.
TEST_P(UntouchableSong, StaysByteForByteWithAReasonForBothWriters) {
    const UntouchableCase& c = GetParam();
    using Writer = std::function<std::string(const std::string&)>;
    const std::vector<std::pair<const char*, Writer>> writers{
        {"tags",
         [](const std::string& p) {
             return AddMissingSongTags(p, SongFormat::Mp3, {"t", "a", "b"});
         }},
        {"lyrics",
         [](const std::string& p) {
             return EmbedLyrics(p, {{1000, "line"}});
         }},
    };
    for (const auto& [writer, write] : writers) {
        TempFolder dir;
        const std::string path = c.make(dir);
        const std::vector<std::string> files = FilesIn(dir.Path());
        const std::string before = TempFolder::Read(path);

        const std::string error = write(path);

        // The reason only has to appear somewhere in the error text, so writers may add detail
        // around it.
        EXPECT_NE(error.find(c.reason), std::string::npos) << writer << ": " << error;
        EXPECT_TRUE(TempFolder::Read(path) == before) << writer << ": the song changed";
        EXPECT_EQ(FilesIn(dir.Path()), files) << writer;
        // A symlink must still be a symlink and not a regular file put in its place, and no other
        // case may have turned into one.
        EXPECT_EQ(std::filesystem::is_symlink(path), std::string(c.name) == "Symlink") << writer;
    }
}

// Each instantiated test is named after its case, e.g.
// Songs/UntouchableSong.StaysByteForByteWithAReasonForBothWriters/Symlink.
INSTANTIATE_TEST_SUITE_P(Songs, UntouchableSong, ::testing::ValuesIn(kUntouchable),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SongTags, AWmaGetsTheAsfAttributesItLacks) {
    TempFolder dir;
    const std::string song = dir.File("song.wma");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=22050:cl=mono", "-t", "0.5", "-c:a",
                            "wmav2", "-metadata", "title=Old Title", QString::fromStdString(song)});
    // The test needs a real ASF file from ffmpeg and is skipped when ffmpeg cannot write one.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) GTEST_SKIP() << "ffmpeg cannot write ASF here";

    EXPECT_EQ(AddMissingSongTags(song, SongFormat::Wma, {"New Title", "歌手", "专辑"}), "");

    TagLib::ASF::File file(song.c_str());
    ASSERT_TRUE(file.isValid());
    // The title ffmpeg wrote is kept; only the missing artist and album come from the row.
    EXPECT_EQ(file.tag()->title().to8Bit(true), "Old Title");
    EXPECT_EQ(file.tag()->artist().to8Bit(true), "歌手");
    EXPECT_EQ(file.tag()->album().to8Bit(true), "专辑");
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"song.wma"});

    const std::string page = dir.Write("page.wma", "<html>not a song</html>");
    // For a WMA the error names that format, and the page bytes stay as written.
    EXPECT_EQ(AddMissingSongTags(page, SongFormat::Wma, {"t", "a", "b"}), "不是有效的 WMA 文件");
    EXPECT_EQ(TempFolder::Read(page), "<html>not a song</html>");
}

TEST(SongTags, ATenMegabyteFrameIsKeptAndReadWithBoundedMemory) {
    TempFolder dir;
    const std::string song = dir.Write("song.mp3", SilentMp3());
    // 10 << 20 = 10,485,760 bytes.
    constexpr unsigned kFrameBytes = 10u << 20;
    PutId3v2(song, [](TagLib::ID3v2::Tag& tag) {
        auto* big = new TagLib::ID3v2::PrivateFrame;
        big->setOwner("test");
        big->setData(TagLib::ByteVector(kFrameBytes, 'p'));
        tag.addFrame(big);
    });

    // Starting from a non-empty value makes the check below fail if the lambda never ran.
    std::string error = "not run";
    const size_t growth = PeakMemoryGrowth([&] { error = AddMissingSongTags(song, SongFormat::Mp3, {"t", "a", "b"}); });

    EXPECT_EQ(error, "");
    EXPECT_EQ(FrameTexts(song, "TIT2"), std::vector<std::string>{"t"});
    TagLib::MPEG::File file(song.c_str());
    const auto frames = file.ID3v2Tag()->frameList("PRIV");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(dynamic_cast<TagLib::ID3v2::PrivateFrame*>(frames.front())->data().size(), kFrameBytes);
    // The tag is held a few times over while it is parsed and written, never the file or more.
    EXPECT_LT(growth, size_t(80) << 20) << growth / 1024 / 1024 << " MB";
    // Shifting by 20 reports the growth in whole megabytes.
    std::printf("peak growth while tagging a song with a 10 MB frame: %zu MB\n", growth >> 20);
}

}  // namespace
