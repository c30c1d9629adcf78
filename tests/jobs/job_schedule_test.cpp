// Running places, the queue, address lookup and job creation, with real pages and transfers on
// 127.0.0.1. Song files here stall, so jobs hold their places until the test ends them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <mutex>
#include <condition_variable>

#include "support/QtTestApp.h"
#include "JobServerPages.h"
#include "JobTestKit.h"
#include "jobs/core/TDownSongThread.h"
#include "jobs/core/TJobCreation.h"
#include "jobs/core/TGetAddressThread.h"

using namespace jobtest;

namespace {

const auto* const kApp = ::testing::AddGlobalTestEnvironment(new QtTestApp<QCoreApplication>);

class ScheduleTest : public ::testing::Test {
protected:
    // Each transfer of "/stall.mp3" sends 1000 of its 100000 bytes and then stalls, so a running
    // job keeps its place until the test ends it.
    void SetUp() override {
        UseTestSettings(dir.Path());
        ConfigInfo.MaxTime = 600;
        FixtureResponse stall = FixtureResponse::Text(Bytes(100000));
        stall.stallAfter = 1000;
        server.Route("/stall.mp3", stall);
        jobs = std::make_unique<TJobList>(ConfigInfo);
    }
    // The list goes first, then the workers, as the list's own owner would end them.
    void TearDown() override {
        jobs.reset();
        DrainWorkers();
    }
    // Each chart job gets its own song address, told apart by its query; every job gets a new row
    // id, and false marks it as not from a search.
    TJob* AddChart(const std::string& name, std::vector<std::string> files = {}) {
        if (files.empty()) files = {server.Url("/stall.mp3?" + name)};
        std::string refusal;
        return jobs->AddJob(ChartRow(name, ServeChartSong(server, name, files)), ++rowId, false, 0, refusal);
    }
    TJob* AddSearch(const std::string& address) {
        std::string refusal;
        return jobs->AddJob(SearchRow("s", address), ++rowId, true, 0, refusal);
    }
    // Waits until none of the given slots is still looking up addresses; every slot given must
    // hold a job.
    bool Resolved(const std::vector<int>& which) {
        return WaitFor([&] {
            for (int s : which)
                if (jobs->JobAt(s)->Resolving) return false;
            return true;
        });
    }
    // Counts the slots whose job has a transfer; empty slots are skipped.
    int Transfers() const {
        int n = 0;
        for (int s = 0; s < jobs->SlotCount(); ++s)
            if (jobs->JobAt(s) && jobs->JobAt(s)->Transfer) ++n;
        return n;
    }

    TempFolder dir;
    FixtureHttpServer server;
    std::unique_ptr<TJobList> jobs;
    uint64_t rowId = 0;
};

TEST_F(ScheduleTest, MaxJobTwoRunsTwoChartSongsAndQueuesTheOthersLowestSlotFirst) {
    ConfigInfo.MaxJob = 2;
    // Four chart jobs with two places: after lookup, two transfer and two wait.
    for (int i = 0; i < 4; ++i) AddChart("c" + std::to_string(i));
    ASSERT_TRUE(Resolved({0, 1, 2, 3}));
    EXPECT_EQ(jobs->RunningJobs, 2);
    EXPECT_EQ(Transfers(), 2);
    std::vector<int> waiting, running;
    for (int s = 0; s < 4; ++s) {
        TJob* job = jobs->JobAt(s);
        if (job->State == jsWaiting) {
            waiting.push_back(s);
            EXPECT_EQ(job->Row.StateImage, jiQueued);
            EXPECT_EQ(LogTexts(*job->Entry).back(), "达到最大任务数，等待执行。");
        } else {
            running.push_back(s);
        }
    }
    ASSERT_EQ(waiting.size(), 2u);

    // A running single-candidate job that fails ends and hands its place to the lower waiting slot.
    TJob* failing = jobs->JobAt(running[0]);
    SkipCurrentAddress(*failing);
    ASSERT_TRUE(WaitFor([&] { return Ended(failing); }));
    const auto failLog = LogTexts(*failing->Entry);
    EXPECT_EQ(failLog[failLog.size() - 2], "跳过当前下载地址。");
    EXPECT_EQ(failLog.back(), "已经没有可用地址,任务结束。 ");
    EXPECT_TRUE(failing->Row.Shown);
    // The failed job gives its place straight to the lower waiting slot, so the count stays at 2.
    EXPECT_EQ(jobs->RunningJobs, 2);
    TJob* next = jobs->JobAt(waiting[0]);
    EXPECT_EQ(next->State, jsRunning);
    EXPECT_TRUE(next->Transfer);
    // No line of its own on taking the place; only its transfer's, once the song's answer began.
    const auto nextLog = LogTexts(*next->Entry);
    const auto queuedLine = std::find(nextLog.begin(), nextLog.end(), "达到最大任务数，等待执行。");
    ASSERT_NE(queuedLine, nextLog.end());
    // rfind with position 0 tests for a prefix: every line after the queued line must begin with
    // "开始从 ".
    for (auto line = queuedLine + 1; line != nextLog.end(); ++line) EXPECT_EQ(line->rfind("开始从 ", 0), 0u) << *line;
    EXPECT_EQ(jobs->JobAt(waiting[1])->State, jsWaiting);
    EXPECT_EQ(Transfers(), 2);
}

TEST_F(ScheduleTest, SearchSongsStartAtOnceBeyondMaxJob) {
    ConfigInfo.MaxJob = 2;
    for (int i = 0; i < 4; ++i) ASSERT_NE(AddSearch(server.Url("/stall.mp3?s" + std::to_string(i))), nullptr);
    // Search jobs take no account of MaxJob: all four run together under a limit of 2.
    EXPECT_EQ(jobs->RunningJobs, 4);
    EXPECT_EQ(Transfers(), 4);
    EXPECT_TRUE(WaitFor([&] { return server.Requests().size() >= 4; }));
}

TEST_F(ScheduleTest, FailedLookupAndDeletedWaitingJobLeaveTheCountAlone) {
    ConfigInfo.MaxJob = 2;
    AddChart("r0");
    AddChart("r1");
    ASSERT_TRUE(Resolved({0, 1}));
    server.Route("/s/none/m", GbkPage("<html>no sources</html>"));
    std::string refusal;
    TJob* lost = jobs->AddJob(ChartRow("none", server.Url("/s/none/m?tn=x")), ++rowId, false, 0, refusal);
    TJob* queued = AddChart("r3");
    ASSERT_TRUE(Resolved({2, 3}));
    // The source page has no links, so the lookup ends the job; it takes no place, and the queued
    // job keeps waiting.
    EXPECT_EQ(LogTexts(*lost->Entry), (std::vector<std::string>{"正在获取下载地址...", "获取下载地址失败！"}));
    EXPECT_EQ(lost->State, jsEnded);
    EXPECT_TRUE(lost->Row.Shown);
    EXPECT_EQ(queued->State, jsWaiting);
    EXPECT_EQ(jobs->RunningJobs, 2);

    jobs->DeleteJob(*queued);
    // Deleting a waiting job empties its slot, and the count of running jobs does not change.
    EXPECT_EQ(jobs->JobAt(3), nullptr);
    EXPECT_EQ(jobs->RunningJobs, 2);
    EXPECT_EQ(Transfers(), 2);

    // The freed slot is the lowest empty one and is taken again.
    EXPECT_EQ(AddChart("r4")->Slot, 3);
}

TEST_F(ScheduleTest, WaitingJobPausedAndStartedAgainReturnsToTheQueue) {
    ConfigInfo.MaxJob = 1;
    for (int i = 0; i < 3; ++i) AddChart("p" + std::to_string(i));
    ASSERT_TRUE(Resolved({0, 1, 2}));
    TJob* running = nullptr;
    std::vector<TJob*> waiting;
    // The conditional picks either running or a new last element of waiting as the target, so the
    // waiting jobs stay in slot order.
    for (int s = 0; s < 3; ++s) (jobs->JobAt(s)->Transfer ? running : waiting.emplace_back()) = jobs->JobAt(s);
    ASSERT_TRUE(running);
    ASSERT_EQ(waiting.size(), 2u);
    TJob* paused = waiting[0];
    TJob* other = waiting[1];
    paused->PauseJob();
    EXPECT_EQ(paused->State, jsPaused);

    SkipCurrentAddress(*running);  // its place goes to the other waiting job, not to the paused one
    ASSERT_TRUE(WaitFor([&] { return Ended(running); }));
    EXPECT_TRUE(other->Transfer);
    EXPECT_FALSE(paused->Transfer);

    paused->StartJob();
    EXPECT_EQ(paused->State, jsWaiting);
    SkipCurrentAddress(*other);
    ASSERT_TRUE(WaitFor([&] { return Ended(other); }));
    EXPECT_TRUE(paused->Transfer);
    EXPECT_EQ(jobs->RunningJobs, 1);
}

TEST_F(ScheduleTest, LookupQueriesTheChosenFormatAndTakesEachSourcePagesLink) {
    const std::string a = server.Url("/files/a.swf"), b = server.Url("/files/b.swf");
    server.Route("/src/x/0", GbkPage(SongLink(a)));
    server.Route("/src/x/1", GbkPage("<html>no link here</html>"));
    server.Route("/src/x/2", GbkPage(SongLink(b)));
    // A port that refuses connections: its source page cannot be read, yet its link is kept.
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(FixtureHttpServer::RefusedPort()) + "/src";
    server.Route("/s/x/m", GbkPage(SourceLink(server.Url("/src/x/0")) + SourceLink(server.Url("/src/x/1")) +
                                   SourceLink(unreachable) + SourceLink(server.Url("/src/x/2"))));
    const std::vector<std::string> found =
        FetchCandidateAddresses(server.Url("/s/x/m?tn=baidump3&lm=-1&word=x"), stFlash);
    // One address for each source link, in page order: an empty string where the page has no song
    // link, and the unreachable source's own address.
    EXPECT_EQ(found, (std::vector<std::string>{a, "", unreachable, b}));
    // The query of the first request is the original query with "f=ms&" put in front and "&lm=6"
    // added for Flash.
    EXPECT_EQ(server.Requests().front().query, "f=ms&tn=baidump3&lm=-1&word=x&lm=6");
}

TEST(AddressQuery, RewritesEveryQueryMarkAndAppendsTheFormat) {
    // Each "m?" gains "f=ms&" after it, and "q?" is left as it is. The format adds "&lm=0" for
    // MP3, "&lm=2" for WMA and "&lm=6" for Flash, even to an empty address.
    EXPECT_EQ(AddressQueryUrl("http://h/m?tn=a&x=m?tn=b", stMp3), "http://h/m?f=ms&tn=a&x=m?f=ms&tn=b&lm=0");
    EXPECT_EQ(AddressQueryUrl("http://h/q?tn=a", stWma), "http://h/q?tn=a&lm=2");
    EXPECT_EQ(AddressQueryUrl("", stFlash), "&lm=6");
}

TEST_F(ScheduleTest, LookupFailsForAnEmptySearchAddress) {
    std::string refusal;
    // An empty address fails the lookup. Passing 3 as the format gives the job the Flash type and
    // type column.
    TJob* job = jobs->AddJob(ChartRow("e", ""), ++rowId, false, 3, refusal);
    ASSERT_TRUE(WaitFor([&] { return Ended(job); }));
    EXPECT_EQ(LogTexts(*job->Entry).back(), "获取下载地址失败！");
    EXPECT_EQ(job->Entry->Type, stFlash);
    EXPECT_EQ(job->Row.Text[jcType], "Flash");
}

TEST_F(ScheduleTest, SearchRowConversionThroughTheSongPageOnAWorker) {
    server.Route("/song", GbkPage("<html>" + SongLink(server.Url("/stall.mp3?conv")) + "</html>"));
    server.Route("/nolink", GbkPage("<html>nothing</html>"));
    TJobCreation creation(jobs.get());
    std::vector<QString> status;
    int batchesRead = 0;
    QObject::connect(&creation, &TJobCreation::statusChanged, [&](const QString& text) { status.push_back(text); });
    QObject::connect(&creation, &TJobCreation::songPagesRead, [&] { ++batchesRead; });

    // Both addresses carry the same ct value; the first page holds a song link and the second does
    // not.
    auto converted = SearchRow("c", server.Url("/song?ct=134217728&id=1"));
    auto broken = SearchRow("b", server.Url("/nolink?ct=134217728"));
    const uint64_t convertedRow = ++rowId;
    creation.AddJobs({{converted, convertedRow}, {broken, ++rowId}}, true, 1);
    // The pages are read on a worker: no job yet, and a second click on the row makes no second one.
    EXPECT_EQ(jobs->SlotCount(), 0);
    // The same row again while its page is still being read: RowHasJob-style tracking keeps it
    // from becoming a second job.
    creation.AddJobs({{converted, convertedRow}}, true, 1);
    ASSERT_TRUE(WaitFor([&] { return batchesRead == 1; }));

    EXPECT_EQ(converted->Addresses, std::vector<std::string>{server.Url("/stall.mp3?conv")});
    // Format 1 makes the converted job a WMA job.
    EXPECT_EQ(converted->Type, stWma);
    ASSERT_EQ(jobs->SlotCount(), 1);
    EXPECT_EQ(jobs->JobAt(0)->Row.Text, (std::array<std::string, jcColumnCount>{"c", "歌手", "WMA", "未知", "0.0%",
                                                                                "0.0 KB/s", "待获取...", ""}));
    EXPECT_EQ(jobs->RunningJobs, 1);
    // The only status message comes from the page without a link, whose row gets no job.
    EXPECT_EQ(status, std::vector<QString>{QStringLiteral("转换地址出错，任务创建失败。")});
    EXPECT_TRUE(creation.RowHasJob(convertedRow));
}

TEST_F(ScheduleTest, SearchRowsWithoutOneAddressAreRefused) {
    std::string refusal;
    auto none = SearchRow("n", "");
    EXPECT_EQ(jobs->AddJob(none, ++rowId, true, 0, refusal), nullptr);
    EXPECT_EQ(refusal, "未找到引用地址，任务添加失败。");
    auto two = SearchRow("t", "a");
    two->Addresses.push_back("b");
    // Two addresses are refused with the same message as none.
    EXPECT_EQ(jobs->AddJob(two, ++rowId, true, 0, refusal), nullptr);
    EXPECT_EQ(refusal, "未找到引用地址，任务添加失败。");

    EXPECT_EQ(jobs->RunningJobs, 0);
    EXPECT_EQ(jobs->SlotCount(), 0);
    // An address without the song page mark is used as it is, without any fetch.
    TJobCreation creation(jobs.get());
    auto plain = SearchRow("p", "http://127.0.0.1:1/direct.mp3");
    creation.AddJobs({{plain, ++rowId}}, true, 0);
    ASSERT_EQ(jobs->SlotCount(), 1);
    EXPECT_EQ(plain->Addresses.front(), "http://127.0.0.1:1/direct.mp3");
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ScheduleTest, LateMessagesOfEndedWorkersAreIgnored) {
    AddSearch(server.Url("/stall.mp3?late"));
    // Slot 0's transfer is still running, slot 0 never looked up addresses, and slot 7 holds no
    // job; none of these messages may change the job.
    jobs->OnTransferDone(0);    // its transfer has not ended
    jobs->OnAddressDone(0, 1);  // it never looked up addresses
    jobs->OnTransferDone(7);    // no such slot
    EXPECT_EQ(jobs->JobAt(0)->State, jsRunning);
    EXPECT_TRUE(jobs->JobAt(0)->Transfer);
}

}  // namespace
