// A downloaded song is tagged before it gets its name: an MP3 ends with the row's title, singer
// and album; a page saved under a song's name is saved as it came, with a log line saying why it
// has no tags.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "TransferFixture.h"
#include "support/QtTestApp.h"
#include "tags/SongFixtures.h"

using namespace jobtest;

namespace {

const auto* const kApp = ::testing::AddGlobalTestEnvironment(new QtTestApp<QCoreApplication>);

class TaggedDownload : public TransferTest {
protected:
    // Downloads `body` as song.mp3 for a row that knows its album; the finished job.
    TJob* Download(const std::string& body) {
        server.Route("/s/song.mp3", FixtureResponse::Text(body, "audio/mpeg"));
        TSongRow row = SearchRow("晴天", server.Url("/s/song.mp3"));
        row->Album = "叶惠美";
        std::string refusal;
        return Finished(jobs->AddJob(row, ++rowId, true, 0, refusal)->Slot);
    }
};

TEST_F(TaggedDownload, AnMp3ArrivesWithTitleSingerAndAlbum) {
    TJob* job = Download(tagtest::SilentMp3());

    const std::string saved = dir.File("song.mp3");
    ASSERT_EQ(playList, std::vector<std::string>{saved});
    EXPECT_EQ(tagtest::FrameTexts(saved, "TIT2"), std::vector<std::string>{"晴天"});
    EXPECT_EQ(tagtest::FrameTexts(saved, "TPE1"), std::vector<std::string>{"歌手"});
    EXPECT_EQ(tagtest::FrameTexts(saved, "TALB"), std::vector<std::string>{"叶惠美"});
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"song.mp3"});  // no part file, no copy
    EXPECT_EQ(LogTexts(*job->Entry).back(), "下载完成。");
}

TEST_F(TaggedDownload, APageSavedAsAnMp3IsKeptAsItCameWithALogLine) {
    const std::string page = "<html><body>" + Bytes(60000) + "</body></html>";
    TJob* job = Download(page);

    EXPECT_EQ(LogTexts(*job->Entry).back(), "下载完成。");
    EXPECT_EQ(playList, std::vector<std::string>{dir.File("song.mp3")});
    EXPECT_TRUE(TempFolder::Read(dir.File("song.mp3")) == page);
    EXPECT_TRUE(HasLine(*job->Entry, "写入标签失败：不是有效的 MP3 文件"))
        << ::testing::PrintToString(LogTexts(*job->Entry));
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"song.mp3"});
}

}  // namespace
