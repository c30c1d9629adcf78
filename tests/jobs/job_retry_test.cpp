// Starting a failed job again: it runs from its start as a new job of its row would, takes a
// running place only when one is free, and leaves what earlier attempts left behind alone.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/QtTestApp.h"
#include "TransferFixture.h"
#include "jobs/core/TDownSongThread.h"

using namespace jobtest;

namespace {

const auto* const kApp = ::testing::AddGlobalTestEnvironment(new QtTestApp<QCoreApplication>);

size_t RequestsTo(const FixtureHttpServer& server, const std::string& path) {
    size_t n = 0;
    for (const FixtureRequest& r : server.Requests()) n += r.path == path;
    return n;
}

FixtureResponse NotFound() {
    FixtureResponse r = FixtureResponse::Text("gone");
    r.status = 404;
    r.reason = "Not Found";
    return r;
}

// Each kind of job fails on a missing song, is started again once the song is there, and brings it.
struct RetryCase {
    const char* name;
    bool fromSearch;
    std::string lookupPath;  // the page asked again on a restart; empty for a search job
};

class FailedJobStartedAgain : public TransferTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(FailedJobStartedAgain, RunsFromItsStartAndKeepsWhatIsNotItsOwn) {
    const RetryCase& c = GetParam();
    const std::string earlier = dir.Write("song.mp3", "someone else's song");
    server.Route("/f/song.mp3", NotFound());
    TJob* job = c.fromSearch ? AddSearchJob(server.Url("/f/song.mp3")) : AddChartJob("r", {server.Url("/f/song.mp3")});
    job = Finished(0);
    ASSERT_TRUE(job->Row.Shown);
    EXPECT_EQ(jobs->RunningJobs, 0);

    const std::string song = Bytes(150000, 'q');
    server.Route("/f/song.mp3", FixtureResponse::Text(song));
    const size_t lookupsBefore = c.lookupPath.empty() ? 0 : RequestsTo(server, c.lookupPath);
    job->StartJob();
    job = Finished(0);

    const auto log = LogTexts(*job->Entry);
    const auto restart = std::find(log.begin(), log.end(), "任务重新开始");
    ASSERT_NE(restart, log.end()) << ::testing::PrintToString(log);
    EXPECT_NE(std::find(log.begin(), restart, "下载失败，错误信息：(404)Not Found"), restart);  // the earlier log stays
    EXPECT_EQ(log.back(), "下载完成。");
    if (!c.lookupPath.empty()) {
        EXPECT_EQ(RequestsTo(server, c.lookupPath), lookupsBefore + 1);
        EXPECT_NE(std::find(restart, log.end(), "正在获取下载地址..."), log.end());
    }
    EXPECT_EQ(RequestsTo(server, "/f/song.mp3"), 2u);
    EXPECT_EQ(TempFolder::Read(earlier), "someone else's song");
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"song (2).mp3", "song.mp3"}));
    EXPECT_TRUE(TempFolder::Read(dir.File("song (2).mp3")) == song);
    EXPECT_EQ(playList, std::vector<std::string>{dir.File("song (2).mp3")});
    EXPECT_FALSE(job->Row.Shown);
    EXPECT_EQ(jobs->RunningJobs, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailedJobStartedAgain,
                         ::testing::Values(RetryCase{"search", true, ""}, RetryCase{"chart", false, "/s/r/m"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(TransferTest, FailedJobStartedAgainWaitsForAFreePlace) {
    ConfigInfo.MaxJob = 1;
    ConfigInfo.MaxTime = 600;
    server.Route("/f/song.mp3", NotFound());
    TJob* failed = AddSearchJob(server.Url("/f/song.mp3"), "failed");
    failed = Finished(0);

    FixtureResponse stall = FixtureResponse::Text(Bytes(100000));
    stall.stallAfter = 1000;
    server.Route("/stall.mp3", stall);
    TJob* running = AddSearchJob(server.Url("/stall.mp3"), "running");
    ASSERT_TRUE(WaitFor([&] { return RequestsTo(server, "/stall.mp3") == 1; }));
    EXPECT_EQ(jobs->RunningJobs, 1);

    failed->PauseJob();  // nothing to hold: it stays ready to start again
    EXPECT_EQ(failed->State, jsEnded);
    failed->StartJob();
    EXPECT_EQ(failed->State, jsWaiting);
    EXPECT_FALSE(failed->Transfer);
    EXPECT_EQ(LogTexts(*failed->Entry).back(), "达到最大任务数，等待执行。");
    failed->StartJob();  // started twice: still one waiting job, no second place
    EXPECT_EQ(failed->State, jsWaiting);
    EXPECT_EQ(jobs->RunningJobs, 1);

    SkipCurrentAddress(*running);  // its place goes to the job started again
    ASSERT_TRUE(WaitFor([&] { return Ended(running); }));
    EXPECT_TRUE(failed->Transfer);
    EXPECT_EQ(jobs->RunningJobs, 1);
    failed = Finished(0);  // fails once more on the missing song and gives its place back
    EXPECT_EQ(jobs->RunningJobs, 0);
    EXPECT_EQ(RequestsTo(server, "/f/song.mp3"), 2u);
}

}  // namespace
