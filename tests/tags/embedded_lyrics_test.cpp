// Lyrics in an MP3's tag: written as USLT and SYLT frames of the program's own language and
// description, replaced on the next save while every other frame stays, and read back only when
// they are lyrics timed in milliseconds.
#include <gtest/gtest.h>

#include <taglib/synchronizedlyricsframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include "SongFixtures.h"
#include "support/TempFolder.h"
#include "tags/core/EmbeddedLyrics.h"

using namespace tagtest;
using TagLib::ID3v2::SynchronizedLyricsFrame;
using TagLib::ID3v2::UnsynchronizedLyricsFrame;

namespace {

// ID3v2Tag(true) gives an empty tag when the song has none, so the loop then yields no frames;
// each frame is cast to the caller's frame type.
template <typename Frame>
std::vector<const Frame*> FramesOf(TagLib::MPEG::File& file, const char* id) {
    std::vector<const Frame*> frames;
    for (const TagLib::ID3v2::Frame* frame : file.ID3v2Tag(true)->frameList(id))
        frames.push_back(dynamic_cast<const Frame*>(frame));
    return frames;
}

// Builds a SYLT frame as another player might write it: UTF-16, language "eng", one line at 2500
// ms, with the timestamp format and type chosen by the caller so tests can vary what the reader
// must accept.
SynchronizedLyricsFrame* ForeignSylt(const std::string& text, SynchronizedLyricsFrame::TimestampFormat format,
                                     SynchronizedLyricsFrame::Type type) {
    auto* sylt = new SynchronizedLyricsFrame(TagLib::String::UTF16);
    sylt->setLanguage("eng");
    sylt->setTimestampFormat(format);
    sylt->setType(type);
    SynchronizedLyricsFrame::SynchedTextList lines;
    lines.append(SynchronizedLyricsFrame::SynchedText(2500, text));
    sylt->setSynchedText(lines);
    return sylt;
}

// A non-ASCII first line and an empty middle line make the round trip cover UTF-8 text and blank
// lines.
const std::vector<TimedLyric> kLyrics{{0, "第一行"}, {12340, ""}, {61000, "Line three"}};

TEST(EmbeddedLyrics, AreWrittenAsPlainAndTimedFramesAndReadBack) {
    TempFolder dir;
    const std::string song = dir.Write("song.mp3", SilentMp3());

    EXPECT_EQ(EmbedLyrics(song, kLyrics), "");

    TagLib::MPEG::File file(song.c_str());
    const auto uslt = FramesOf<UnsynchronizedLyricsFrame>(file, "USLT");
    ASSERT_EQ(uslt.size(), 1u);
    // The lines are joined with '\n', so the empty line at 12340 ms becomes the doubled newline.
    EXPECT_EQ(uslt[0]->text().to8Bit(true), "第一行\n\nLine three");
    EXPECT_EQ(uslt[0]->language(), "XXX");
    const auto sylt = FramesOf<SynchronizedLyricsFrame>(file, "SYLT");
    ASSERT_EQ(sylt.size(), 1u);
    EXPECT_EQ(sylt[0]->timestampFormat(), SynchronizedLyricsFrame::AbsoluteMilliseconds);
    EXPECT_EQ(sylt[0]->type(), SynchronizedLyricsFrame::Lyrics);
    EXPECT_EQ(sylt[0]->textEncoding(), TagLib::String::UTF8);
    std::vector<TimedLyric> timed;
    // Each synched line goes back into a TimedLyric so both times and texts must survive the round
    // trip.
    for (const auto& line : sylt[0]->synchedText()) timed.push_back({line.time, line.text.to8Bit(true)});
    EXPECT_EQ(timed, kLyrics);
    EXPECT_EQ(ReadEmbeddedLyrics(song), kLyrics);
    // Saving must leave no temporary copy beside the song.
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"song.mp3"});
}

TEST(EmbeddedLyrics, SavingAgainReplacesOnlyTheProgramsOwnFrames) {
    TempFolder dir;
    const std::string song = dir.Write("song.mp3", SilentMp3());
    // The title and the "eng" lyrics frames stand for frames written by someone else, which every
    // save must keep.
    PutId3v2(song, [](TagLib::ID3v2::Tag& tag) {
        tag.addFrame(TextFrame("TIT2", "Title"));
        auto* uslt = new UnsynchronizedLyricsFrame(TagLib::String::UTF16);
        uslt->setLanguage("eng");
        uslt->setText("foreign words");
        tag.addFrame(uslt);
        tag.addFrame(ForeignSylt("foreign line", SynchronizedLyricsFrame::AbsoluteMilliseconds,
                                 SynchronizedLyricsFrame::Lyrics));
    });
    // Another player's timed lyrics show until this program has its own.
    EXPECT_EQ(ReadEmbeddedLyrics(song), (std::vector<TimedLyric>{{2500, "foreign line"}}));

    // Two saves in a row check that the second replaces the first's frames instead of adding
    // another pair: afterwards there is one USLT from the program plus the foreign one, and two
    // SYLT frames.
    ASSERT_EQ(EmbedLyrics(song, {{1000, "first save"}}), "");
    const std::vector<TimedLyric> second{{500, "second save"}, {9000, "end"}};
    ASSERT_EQ(EmbedLyrics(song, second), "");

    EXPECT_EQ(FrameTexts(song, "TIT2"), std::vector<std::string>{"Title"});
    TagLib::MPEG::File file(song.c_str());
    std::vector<std::string> plain;
    for (const auto* uslt : FramesOf<UnsynchronizedLyricsFrame>(file, "USLT"))
        plain.push_back(uslt->text().to8Bit(true));
    // Frame order is not under test, so the texts are sorted before comparing.
    std::sort(plain.begin(), plain.end());
    EXPECT_EQ(plain, (std::vector<std::string>{"foreign words", "second save\nend"}));
    EXPECT_EQ(FramesOf<SynchronizedLyricsFrame>(file, "SYLT").size(), 2u);
    // The foreign SYLT is still in the tag, yet the program's own lyrics are the ones read.
    EXPECT_EQ(ReadEmbeddedLyrics(song), second);
}

TEST(EmbeddedLyrics, OnlyLyricsTimedInMillisecondsAreRead) {
    TempFolder dir;
    const std::string inFrames = dir.Write("frames.mp3", SilentMp3());
    PutId3v2(inFrames, [](TagLib::ID3v2::Tag& tag) {
        tag.addFrame(ForeignSylt("x", SynchronizedLyricsFrame::AbsoluteMpegFrames, SynchronizedLyricsFrame::Lyrics));
    });
    const std::string events = dir.Write("events.mp3", SilentMp3());
    PutId3v2(events, [](TagLib::ID3v2::Tag& tag) {
        tag.addFrame(ForeignSylt("x", SynchronizedLyricsFrame::AbsoluteMilliseconds, SynchronizedLyricsFrame::Events));
    });
    const std::string untagged = dir.Write("untagged.mp3", SilentMp3());
    const std::string page = dir.Write("page.mp3", "<html>not a song</html>");

    // Wrong timestamp format, wrong type, no tag, non-MP3 bytes and a missing path must all read
    // as no lyrics rather than an empty list.
    for (const std::string& song : {inFrames, events, untagged, page, dir.File("missing.mp3")})
        EXPECT_EQ(ReadEmbeddedLyrics(song), std::nullopt) << song;
}

}  // namespace
