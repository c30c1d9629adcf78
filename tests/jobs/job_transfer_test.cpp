// Transfers against a real HTTP server on 127.0.0.1: the file rule, the size and speed rules,
// every failure text, fail-over to the next candidate and the stall time-out.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <sys/stat.h>

#include <regex>

#include "support/QtTestApp.h"
#include "TransferFixture.h"
#include "jobs/core/TDownSongThread.h"
#include "jobs/core/TransferErrorText.h"
#include "jobs/core/TransferTarget.h"

using namespace jobtest;

namespace {

// gtest takes ownership of the environment and sets it up before the first test, so every test in
// this binary runs with a QCoreApplication; the pointer is held only so the registration runs
// during static initialization.
const auto* const kApp = ::testing::AddGlobalTestEnvironment(new QtTestApp<QCoreApplication>);

// A speed cell that reads as a rate: "157.5 KB/s".
bool IsRate(const std::string& text) {
    // regex_match must cover the whole text: digits, exactly one decimal digit, a space and
    // "KB/s". So "157.5 KB/s" passes, while "157.50 KB/s", "0%" and an empty cell fail.
    return std::regex_match(text, std::regex(R"(\d+\.\d KB/s)"));
}

TEST_F(TransferTest, SuccessWritesTheFileAndMovesTheSongToThePlayList) {
    // A body of 300000 bytes, checked below against both the saved file and the entry's FileSize.
    const std::string body = Bytes(300000);
    server.Route("/music/song.mp3", FixtureResponse::Text(body, "audio/mpeg"));
    TJob* job = AddSearchJob(server.Url("/music/song.mp3"));
    ASSERT_NE(job, nullptr);
    // The job counts as running while its transfer is still in flight, before Finished waits for
    // it.
    EXPECT_EQ(jobs->RunningJobs, 1);
    // The first job added takes slot 0, and Finished is given that slot number.
    job = Finished(0);

    EXPECT_EQ(TempFolder::Read(dir.File("song.mp3")), body);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"song.mp3"});  // no temporary file left
    EXPECT_EQ(playList, std::vector<std::string>{dir.File("song.mp3")});
    // A successful job hides its row. A failed one keeps it, as MinimumSizeIsExactToTheByte
    // checks.
    EXPECT_FALSE(job->Row.Shown);
    EXPECT_EQ(jobs->RunningJobs, 0);
    EXPECT_EQ(job->Entry->FileSize, 300000);
    // The made-up body is no MP3: it is saved as it came, untagged.
    EXPECT_EQ(LogTexts(*job->Entry), (std::vector<std::string>{"开始从 " + server.Url("/music/song.mp3") + " 下载...",
                                                               "写入标签失败：不是有效的 MP3 文件", "下载完成。"}));

    // The last request the fixture server recorded shows how the transfer asks: HTTP/1.0, a range
    // from byte 0, and a fixed user agent.
    const FixtureRequest request = server.Requests().back();
    EXPECT_EQ(request.version, "HTTP/1.0");
    EXPECT_EQ(request.Header("range"), "bytes=0-");
    EXPECT_EQ(request.Header("user-agent"), "Mozilla/4.0 (compatible; ICS)");
}

TEST_F(TransferTest, RowShowsSizeProgressAndTheFileAtDocumentBegin) {
    // 1048576 bytes sent in 32768-byte chunks every 40 ms is 32 chunks over roughly 1.3 s. That
    // leaves time to read the row while data is still arriving.
    FixtureResponse slow = FixtureResponse::Text(Bytes(1048576));
    slow.chunkSize = 32768;
    slow.chunkDelayMs = 40;
    server.Route("/a.mp3", slow);
    TJob* job = AddSearchJob(server.Url("/a.mp3"));
    // Before the transfer starts, the address cell holds a placeholder instead of the URL.
    EXPECT_EQ(job->Row.Text[jcAddress], "待获取...");
    ASSERT_TRUE(WaitFor([&] { return job->Row.Text[jcProgress] != "0.0%"; }));
    // 1048576 bytes is shown as "1.00 MB".
    EXPECT_EQ(job->Row.Text[jcSize], "1.00 MB");
    EXPECT_EQ(job->Row.Text[jcFile], dir.File("a.mp3"));
    EXPECT_EQ(job->Row.Text[jcAddress], server.Url("/a.mp3"));
    // While running, the progress text has a space before the percent sign, unlike the starting
    // "0.0%".
    EXPECT_NE(job->Row.Text[jcProgress].find(" %"), std::string::npos);
    EXPECT_TRUE(IsRate(job->Row.Text[jcSpeed])) << job->Row.Text[jcSpeed];
    Finished(0);
}

// Each bad first candidate fails with its own log line; the second candidate then brings the file,
// and nothing of the failed attempt is left in the save folder.
struct BadCandidate {
    const char* name;
    // Builds the first candidate's reply on each request. It is handed the server so that a case
    // can add routes of its own, as the redirect chain does.
    std::function<FixtureResponse(FixtureHttpServer&)> response;
    std::string expectedLine;  // empty: only the prefix below is checked
    // Used only when expectedLine is empty, and then matched as a line's prefix through
    // rfind(prefix, 0) == 0.
    std::string linePrefix;
};

class BadFirstCandidate : public TransferTest, public ::testing::WithParamInterface<BadCandidate> {};

TEST_P(BadFirstCandidate, FailsWithItsLineAndTheNextCandidateRuns) {
    const BadCandidate& c = GetParam();
    // MinSpeed 5 makes the endless trickle case slow. Per SpeedSample, a sample is slow below 4
    // KB/s, and 64 bytes every 20 ms is 3200 bytes/s, about 3.1 KB/s.
    ConfigInfo.MinSpeed = 5;
    // The route calls the case's builder anew for each request. c refers to the parameter, which
    // outlives the test body.
    server.Route("/bad/song.mp3", [&](const FixtureRequest&) { return c.response(server); });
    const std::string good = Bytes(200000, 'k');
    server.Route("/good/song.mp3", FixtureResponse::Text(good));
    // A chart job with two candidates; the bad one is tried first.
    TJob* job = AddChartJob("s", {server.Url("/bad/song.mp3"), server.Url("/good/song.mp3")});
    job = Finished(0);

    const auto log = LogTexts(*job->Entry);
    const auto failure = std::find_if(log.begin(), log.end(), [&](const std::string& line) {
        // Either an exact line, or, when the exact text varies, a fixed prefix.
        return c.expectedLine.empty() ? line.rfind(c.linePrefix, 0) == 0 : line == c.expectedLine;
    });
    ASSERT_NE(failure, log.end()) << c.name << ": failure line missing";
    // The failure line must not be the last line, so that failure[1] can be read.
    ASSERT_NE(failure + 1, log.end());
    EXPECT_EQ(failure[1], "开始尝试第 2 个下载地址：" + server.Url("/good/song.mp3"));
    EXPECT_EQ(log.back(), "下载完成。");
    EXPECT_EQ(TempFolder::Read(dir.File("song.mp3")), good);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"song.mp3"});
}

FixtureResponse Status(int status, const char* reason) {
    FixtureResponse r = FixtureResponse::Text("error page");
    r.status = status;
    r.reason = reason;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, BadFirstCandidate,
    ::testing::Values(BadCandidate{"not found", [](auto&) { return Status(404, "Gone Fishing"); },
                                   "下载失败，错误信息：(404)Gone Fishing", ""},
                      BadCandidate{"server error", [](auto&) { return Status(500, "Internal Server Error"); },
                                   "下载失败，错误信息：(500)Internal Server Error", ""},
                      BadCandidate{"no status error", [](auto&) { return Status(204, "No Content"); },
                                   "下载失败，原因未知。", ""},
                      BadCandidate{"no length",
                                   [](auto&) {
                                       FixtureResponse r = FixtureResponse::Text(Bytes(100000));
                                       // Without a Content-Length, the expected line is the same
                                       // one a too-small file produces in
                                       // MinimumSizeIsExactToTheByte.
                                       r.sendContentLength = false;
                                       return r;
                                   },
                                   "歌曲文件小于定义值。，跳过当前下载地址。", ""},
                      BadCandidate{"announced above the ceiling",
                                   [](auto&) {
                                       FixtureResponse r = FixtureResponse::Text(Bytes(100000));
                                       // 3LL << 30 is 3221225472 bytes, or 3072 MB, which is above
                                       // the 2048 MB ceiling in the expected line. The body
                                       // actually sent is only 100000 bytes, so the announced
                                       // length decides the case.
                                       r.announcedLength = 3LL << 30;
                                       return r;
                                   },
                                   "歌曲文件大于上限（2048 MB），跳过当前下载地址。", ""},
                      BadCandidate{"reset mid-body",
                                   [](auto&) {
                                       FixtureResponse r = FixtureResponse::Text(Bytes(200000));
                                       // The connection breaks after 70000 of 200000 bytes. The
                                       // headers already carried status 200, which is why the line
                                       // shows (200). Only a prefix is checked because the message
                                       // goes on to count the remaining bytes.
                                       r.breakAfter = 70000;
                                       return r;
                                   },
                                   "", "下载失败，错误信息：(200)连接提前关闭（transfer closed with"},
                      BadCandidate{"six redirects",
                                   [](FixtureHttpServer& s) {
                                       // Routes /hop0 to /hop5, each redirecting to the next;
                                       // /hop5 points at an unrouted /hop6. Together with the
                                       // first redirect, this chain exceeds the limit of five
                                       // named in the TransferError cases.
                                       for (int i = 0; i < 6; ++i)
                                           s.Route("/hop" + std::to_string(i),
                                                   FixtureResponse::Redirect(s.Url("/hop" + std::to_string(i + 1))));
                                       return FixtureResponse::Redirect(s.Url("/hop0"));
                                   },
                                   "", "下载失败，错误信息：(302)重定向次数过多（"},
                      BadCandidate{"endless trickle",
                                   [](auto&) {
                                       // 10000000 bytes at 64 bytes per 20 ms would take about
                                       // 3125 s. The slow-sample rule therefore has to end the
                                       // attempt long before the body does.
                                       FixtureResponse r = FixtureResponse::Text(Bytes(10000000));
                                       r.chunkSize = 64;
                                       r.chunkDelayMs = 20;
                                       return r;
                                   },
                                   "下载速度连续 10  次低于定义的最小速度，跳过当前下载地址。", ""}),
    [](const auto& test) {
        // gtest parameter names may hold only letters, digits and underscores, so the spaces in
        // the case names are replaced.
        std::string n = test.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

TEST_F(TransferTest, ZeroLengthWithZeroMinimumIsSkippedForTheMissingSize) {
    // With no minimum at all, the size rule cannot be what rejects the empty body. The
    // missing-size line comes from the zero length alone.
    ConfigInfo.MinMp3 = 0;
    server.Route("/empty.mp3", FixtureResponse::Text(""));
    TJob* job = Finished(AddSearchJob(server.Url("/empty.mp3"))->Slot);
    EXPECT_EQ(LogTexts(*job->Entry),
              (std::vector<std::string>{"未获取到文件大小，跳过当前下载地址。", "已经没有可用地址,任务结束。 "}));
    // The skip happens before any file is created, so not even an empty file is left.
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

// A song already in the save folder under the target name is the user's: a job for the same name
// that fails, or that is deleted, leaves it as it was.
TEST_F(TransferTest, FailedJobLeavesAnEarlierFileOfTheSameNameAlone) {
    const std::string earlier = Bytes(4000, 'e');
    dir.Write("song.mp3", earlier);
    // A default response with only its status and reason set.
    FixtureResponse gone;
    gone.status = 404;
    gone.reason = "Not Found";
    server.Route("/gone/song.mp3", gone);
    Finished(AddSearchJob(server.Url("/gone/song.mp3"))->Slot);
    EXPECT_EQ(TempFolder::Read(dir.File("song.mp3")), earlier);

    // The second failure path: a 100-byte body is below a 1 MB minimum. The skip comes from the
    // size rule instead of an HTTP status, and the earlier file still survives.
    ConfigInfo.MinMp3 = 1.0;
    server.Route("/tiny/song.mp3", FixtureResponse::Text(Bytes(100)));
    Finished(AddSearchJob(server.Url("/tiny/song.mp3"))->Slot);
    EXPECT_EQ(TempFolder::Read(dir.File("song.mp3")), earlier);
}

TEST_F(TransferTest, MinimumSizeIsExactToTheByte) {
    // 3.0 MB is 3 × 1048576 = 3145728 bytes. The first route is exactly one byte short of that.
    ConfigInfo.MinMp3 = 3.0;
    server.Route("/short.mp3", FixtureResponse::Text(Bytes(3145727)));
    server.Route("/exact.mp3", FixtureResponse::Text(Bytes(3145728)));
    // Both jobs are added before either is awaited. Each file is named after its URL, not after
    // the second argument.
    TJob* shortJob = AddSearchJob(server.Url("/short.mp3"), "short");
    TJob* exactJob = AddSearchJob(server.Url("/exact.mp3"), "exact");
    shortJob = Finished(shortJob->Slot);
    exactJob = Finished(exactJob->Slot);
    EXPECT_TRUE(HasLine(*shortJob->Entry, "歌曲文件小于定义值。，跳过当前下载地址。"));
    EXPECT_TRUE(shortJob->Row.Shown);  // a failed job keeps its row
    EXPECT_TRUE(HasLine(*exactJob->Entry, "下载完成。"));
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"exact.mp3"});
}

// Status 206 is accepted like 200, and the whole 50000-byte body is kept.
TEST_F(TransferTest, PartialContentCountsAsSuccess) {
    FixtureResponse partial = FixtureResponse::Text(Bytes(50000));
    partial.status = 206;
    partial.reason = "Partial Content";
    server.Route("/part.mp3", partial);
    TJob* job = Finished(AddSearchJob(server.Url("/part.mp3"))->Slot);
    EXPECT_TRUE(HasLine(*job->Entry, "下载完成。"));
    EXPECT_EQ(TempFolder::Read(dir.File("part.mp3")).size(), 50000u);
}

TEST_F(TransferTest, RedirectIsLoggedAndShownAndFollowed) {
    server.Route("/new/song.mp3", FixtureResponse::Text(Bytes(40000)));
    server.Route("/old", FixtureResponse::Redirect(server.Url("/new/song.mp3")));
    TJob* job = AddSearchJob(server.Url("/old"));
    job = Finished(job->Slot);
    // The redirect line comes first in the log, and the address cell then shows the target URL.
    EXPECT_EQ(LogTexts(*job->Entry).front(), "下载地址重定向到：" + server.Url("/new/song.mp3"));
    EXPECT_EQ(job->Row.Text[jcAddress], server.Url("/new/song.mp3"));
    EXPECT_EQ(TempFolder::Read(dir.File("old")).size(), 40000u);  // named after the address tried
}

TEST_F(TransferTest, TenSlowSamplesInARowSkipWithBothLines) {
    ConfigInfo.MinSpeed = 5;
    FixtureResponse trickle = FixtureResponse::Text(Bytes(100000));
    trickle.chunkSize = 100;
    trickle.chunkDelayMs = 20;
    server.Route("/slow.mp3", trickle);
    TJob* job = Finished(AddSearchJob(server.Url("/slow.mp3"))->Slot);
    const auto log = LogTexts(*job->Entry);
    ASSERT_GE(log.size(), 4u);
    // The log ends with the last slow sample's line, then the ten-in-a-row skip line, then the
    // line for running out of candidates.
    EXPECT_EQ(log[log.size() - 3], "下载速度低于定义的最小速度");
    EXPECT_EQ(log[log.size() - 2], "下载速度连续 10  次低于定义的最小速度，跳过当前下载地址。");
    EXPECT_EQ(log.back(), "已经没有可用地址,任务结束。 ");
    // After the skip, the progress and speed cells are reset instead of keeping the last values.
    EXPECT_EQ(job->Row.Text[jcProgress], "0%");
    EXPECT_EQ(job->Row.Text[jcSpeed], "0.0 KB/s");
}

TEST_F(TransferTest, AlternatingSlowAndFastSamplesAreNeverSkipped) {
    // Minimum speed 21: a sample is slow below 20 KB/s on average. Each second a one-byte piece
    // pulls the average below that, then a larger piece lifts it above again.
    ConfigInfo.MinSpeed = 21;
    // 20 KB/s in bytes: 20 × 1024 = 20480.
    const int threshold = 20 * 1024;
    // Each piece pairs a moment in milliseconds with the bytes sent then.
    std::vector<PacedServer::Piece> pieces;
    int received = 0;
    for (int second = 1; second <= 6; ++second) {
        pieces.push_back({second * 1000 + 250, "x"});
        received += 1;
        // In second 1 the target is 20480 + 10240 = 30720 bytes. One byte has already arrived, so
        // the large piece is 30719 bytes. In second 2 the target is 51200 and the piece is 51200 −
        // 30721 = 20479.
        const int target = threshold * second + threshold / 2;
        pieces.push_back({second * 1000 + 600, Bytes(static_cast<size_t>(target - received))});
        received = target;
    }
    PacedServer paced(pieces);
    // The 60000 passed to Finished allows for a server that spreads its pieces over more than six
    // seconds.
    TJob* job = Finished(AddSearchJob(paced.Url("/alt.mp3"))->Slot, 60000);
    EXPECT_FALSE(HasLine(*job->Entry, "下载速度低于定义的最小速度"));
    EXPECT_TRUE(HasLine(*job->Entry, "下载完成。"));
    // The final target is 20480 × 6 + 10240 = 133120 bytes, and all of them must be saved.
    EXPECT_EQ(TempFolder::Read(dir.File("alt.mp3")).size(), static_cast<size_t>(received));
}

TEST_F(TransferTest, StallsAreGivenUpOnTwoCandidatesInARow) {
    // With MaxTime 1, a candidate that sends nothing for that long is abandoned with the time-out
    // line.
    ConfigInfo.MaxTime = 1;
    FixtureResponse stall = FixtureResponse::Text(Bytes(100000));
    // stallAfter 0 sends the headers and then no body at all.
    stall.stallAfter = 0;
    server.Route("/stall1.mp3", stall);
    server.Route("/stall2.mp3", stall);
    TJob* job = AddChartJob("st", {server.Url("/stall1.mp3"), server.Url("/stall2.mp3")});
    job = Finished(0);
    EXPECT_EQ(
        LogTexts(*job->Entry),
        (std::vector<std::string>{"正在获取下载地址...", "下载地址获取成功，共取得：2个下载地址",
                                  "开始从 " + server.Url("/stall1.mp3") + " 下载...", "下载超时，尝试下一个下载地址。",
                                  "开始尝试第 2 个下载地址：" + server.Url("/stall2.mp3"),
                                  "开始从 " + server.Url("/stall2.mp3") + " 下载...", "下载超时，尝试下一个下载地址。",
                                  "已经没有可用地址,任务结束。 "}));
    EXPECT_EQ(jobs->RunningJobs, 0);
    // Neither stalled attempt leaves a partial file behind.
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST_F(TransferTest, StallThenSuccessMovesTheSongToThePlayList) {
    ConfigInfo.MaxTime = 1;
    FixtureResponse stall = FixtureResponse::Text(Bytes(100000));
    // The reply sends 5000 bytes and then stops.
    stall.stallAfter = 5000;  // some data, then nothing
    server.Route("/a/x.mp3", stall);
    server.Route("/b/y.mp3", FixtureResponse::Text(Bytes(70000, 'q')));
    TJob* job = AddChartJob("sts", {server.Url("/a/x.mp3"), server.Url("/b/y.mp3")});
    job = Finished(0);
    EXPECT_TRUE(HasLine(*job->Entry, "下载超时，尝试下一个下载地址。"));
    // Every attempt of a job writes the file its first attempt chose.
    EXPECT_EQ(playList, std::vector<std::string>{dir.File("x.mp3")});
    // The bytes are the second candidate's 'q' body, saved under the first candidate's name.
    EXPECT_EQ(TempFolder::Read(dir.File("x.mp3")), Bytes(70000, 'q'));
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"x.mp3"});
}

TEST_F(TransferTest, PausedJobTakesNoDataAndDoesNotTimeOut) {
    ConfigInfo.MaxTime = 1;
    FixtureResponse r = FixtureResponse::Text(Bytes(400000));
    // 400000 bytes in 8192-byte chunks every 20 ms, so the transfer is still running when the
    // pause is made.
    r.chunkSize = 8192;
    r.chunkDelayMs = 20;
    server.Route("/p.mp3", r);
    TJob* job = AddSearchJob(server.Url("/p.mp3"));
    ASSERT_TRUE(WaitFor([&] { return job->Transfer && job->Transfer->Received() > 0; }));
    job->PauseJob();
    EXPECT_EQ(job->State, jsPaused);
    // Data already in flight at the pause may still land. The 300 ms wait lets it settle before
    // the baseline is taken.
    QThread::msleep(300);
    const int32_t held = job->Transfer->Received();
    // A predicate that never holds turns this into a plain 3-second wait that keeps events
    // flowing. That is longer than MaxTime 1, so a wrongly running stall timer would fire here.
    WaitFor([] { return false; }, 3000);
    ASSERT_TRUE(job->Transfer);
    EXPECT_LE(job->Transfer->Received() - held, 256 * 1024);  // at most what was already buffered
    EXPECT_FALSE(HasLine(*job->Entry, "下载超时，尝试下一个下载地址。"));
    EXPECT_EQ(job->Row.Text[jcSpeed], "");  // not moving, and no late progress step brought a rate back
    // Resuming must finish the same transfer and bring a rate back into the speed cell.
    job->StartJob();
    job = Finished(0);
    EXPECT_TRUE(IsRate(job->Row.Text[jcSpeed])) << job->Row.Text[jcSpeed];
    EXPECT_TRUE(HasLine(*job->Entry, "任务暂停"));
    EXPECT_TRUE(HasLine(*job->Entry, "任务开始"));
    EXPECT_EQ(LogTexts(*job->Entry).back(), "下载完成。");
}

TEST_F(TransferTest, UnusableFileNameFailsTheAttemptAndTheNextCandidateRuns) {
    server.Route("/ok/fine.mp3", FixtureResponse::Text(Bytes(30000)));
    // "/folder/" ends with a slash, so its last segment is empty. That attempt fails on the file
    // name and the second candidate brings the file.
    TJob* job = AddChartJob("dir", {server.Url("/folder/"), server.Url("/ok/fine.mp3")});
    job = Finished(0);
    EXPECT_TRUE(HasLine(*job->Entry, "文件名无效（\"\"），无法保存歌曲文件。"));
    EXPECT_TRUE(HasLine(*job->Entry, "下载完成。"));
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"fine.mp3"});
}

TEST_F(TransferTest, UnwritableSaveFolderFailsEveryAttemptAndLeavesNoFile) {
    // As root a folder's permissions do not stop a write, so then the save folder lies under a file.
    const std::string folder = geteuid() == 0 ? dir.Write("plain", "x") + "/songs" : dir.File("ro");
    if (geteuid() != 0) {
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0555);
    }
    ConfigInfo.SaveDir = folder;
    server.Route("/w/one.mp3", FixtureResponse::Text(Bytes(30000)));
    server.Route("/w/two.mp3", FixtureResponse::Text(Bytes(30000)));
    TJob* job = AddChartJob("ro", {server.Url("/w/one.mp3"), server.Url("/w/two.mp3")});
    job = Finished(0);
    const auto log = LogTexts(*job->Entry);
    // Exactly two lines must start with the file error for one.mp3.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [&](const std::string& l) {
                                return l.rfind("Cannot create file \"" + folder + "/one.mp3\". ", 0) == 0;
                            }),
              2)
        << ::testing::PrintToString(log);  // both attempts write the first one's file
    EXPECT_EQ(log.back(), "已经没有可用地址,任务结束。 ");
    if (geteuid() != 0) {
        EXPECT_TRUE(FilesIn(folder).empty());
        ::chmod(folder.c_str(), 0755);
    }
}

TEST(TransferError, CommonCausesReadInChineseWithTheOriginalInBrackets) {
    const std::pair<const char*, const char*> cases[] = {
        {"Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server", "连接被拒绝"},
        {"Failed to connect to 127.0.0.1 port 1 after 0 ms: Connection refused", "连接被拒绝"},
        {"Operation timed out after 30001 milliseconds with 0 bytes received", "连接超时"},
        {"Failed to connect to 10.0.0.1 port 80 after 3000 ms: Connection timed out", "连接超时"},
        {"Resolving timed out after 5000 milliseconds", "连接超时"},
        {"Could not resolve host: songs.example", "找不到服务器"},
        {"transfer closed with 2554345 bytes remaining to read", "连接提前关闭"},
        {"Empty reply from server", "连接提前关闭"},
        {"Recv failure: Connection reset by peer", "连接提前关闭"},
        {"Maximum (5) redirects followed", "重定向次数过多"},
        {"too many redirects (more than 5)", "重定向次数过多"},
    };
    // A known message gets its cause, with the full original in full-width brackets. Any other
    // text, even an empty one, comes back unchanged.
    for (const auto& [error, cause] : cases)
        EXPECT_EQ(TransferErrorText(error), std::string(cause) + "（" + error + "）");
    // Anything else keeps its own text.
    for (const char* other : {"aborted", "redirect without a usable location", "SSL certificate problem", ""})
        EXPECT_EQ(TransferErrorText(other), other);
}

TEST_F(TransferTest, RefusedConnectionIsLoggedInChinese) {
    // Nothing listens on RefusedPort, so no response arrives and the status shows as (0).
    TJob* job = AddSearchJob("http://127.0.0.1:" + std::to_string(FixtureHttpServer::RefusedPort()) + "/song.mp3");
    job = Finished(0);
    const auto log = LogTexts(*job->Entry);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("下载失败，错误信息：(0)连接被拒绝（", 0) == 0;
    })) << ::testing::PrintToString(log);
}

TEST(TargetFile, NameRules) {
    TConfigInfo config;
    config.SaveDir = "/save";
    config.Auto_ReName = true;
    // With Auto_ReName, the song name takes the extension of its type (.swf for stFlash); the
    // URL's name and query are ignored.
    EXPECT_EQ(ChooseTargetFile("", "http://h/x/a.swf?1", "Abc", stFlash, config).path, "/save/Abc.swf");
    // Slashes in the song name become underscores, so the file stays directly in the save folder.
    EXPECT_EQ(ChooseTargetFile("", "http://h/x/a.mp3", "../../etc/evil", stMp3, config).path,
              "/save/.._.._etc_evil.mp3");
    // Type 9 has no known extension, so the URL's last segment is used even though renaming is on.
    EXPECT_EQ(ChooseTargetFile("", "http://h/x/a.mp3", "Abc", 9, config).path, "/save/a.mp3");  // no extension known
    config.Auto_ReName = false;
    // A trailing slash on SaveDir does not double the separator.
    config.SaveDir = "/save/";
    EXPECT_EQ(ChooseTargetFile("", "http://h/x/a.mp3", "Abc", stMp3, config).path, "/save/a.mp3");
    // A path chosen by an earlier attempt is kept whatever the URL. This is the rule behind the
    // stall-then-success test.
    EXPECT_EQ(ChooseTargetFile("/kept/b.mp3", "http://h/other.mp3", "Abc", stMp3, config).path, "/kept/b.mp3");
    // A URL without any slash is used whole as the file name.
    EXPECT_EQ(ChooseTargetFile("", "noslash", "Abc", stMp3, config).path, "/save/noslash");
    // Names that are empty, "..", or "." give no path, only an error text.
    for (const char* url : {"http://h/x/", "http://h/..", "http://h/."}) {
        const TransferTarget t = ChooseTargetFile("", url, "Abc", stMp3, config);
        EXPECT_TRUE(t.path.empty()) << url;
        EXPECT_FALSE(t.error.empty()) << url;
    }
}

TEST(TargetFile, NumberedNamesGoBeforeTheLastExtension) {
    // " (n)" goes before the last extension only, so a.tar.gz becomes a.tar (3).gz.
    EXPECT_EQ(NumberedFileName("/s/song.mp3", 2), "/s/song (2).mp3");
    EXPECT_EQ(NumberedFileName("/s/a.tar.gz", 3), "/s/a.tar (3).gz");
    EXPECT_EQ(NumberedFileName("/s/noext", 2), "/s/noext (2)");
    // A name that only begins with a dot has no extension, so the number goes at the end.
    EXPECT_EQ(NumberedFileName("/s/.hidden", 2), "/s/.hidden (2)");
    EXPECT_EQ(NumberedFileName("/s.d/name", 2), "/s.d/name (2)");  // a dot in the folder is no extension
}

TEST(SpeedSample, SlowBelowTheMinimumInWholeKilobytes) {
    // MinSpeed 5: slow below 4 KB/s; the elapsed time counts in whole seconds, at least one.
    EXPECT_TRUE(IsSlowSample(3993, 1.0, 5));   // 3.9 KB/s
    EXPECT_FALSE(IsSlowSample(4096, 1.0, 5));  // 4.0 KB/s
    EXPECT_FALSE(IsSlowSample(4096, 0.2, 5));  // under a second counts as one
    EXPECT_TRUE(IsSlowSample(8191, 2.9, 5));   // 2 whole seconds: 3.99 KB/s
    // With MinSpeed 1 the line is 0 KB/s, and even zero bytes is not below it.
    EXPECT_FALSE(IsSlowSample(0, 1.0, 1));
}

TEST(MinimumSize, ByTypeWithOneMegabyteForOthers) {
    TConfigInfo config;
    config.MinMp3 = 3.0;
    config.MinWma = 1.0;
    config.MinRm = 2.0;
    config.MinFlash = 0.2;
    // The minimum is megabytes × 1048576. 3.0 gives 3145728, so one byte fewer is below it and the
    // exact value is not.
    EXPECT_TRUE(IsBelowMinSize(config, stMp3, 3145727));
    EXPECT_FALSE(IsBelowMinSize(config, stMp3, 3145728));
    EXPECT_TRUE(IsBelowMinSize(config, stRm, 2 * 1048576 - 1));
    EXPECT_FALSE(IsBelowMinSize(config, stWma, 1048576));
    // 0.2 × 1048576 is 209715.2, so 209716 bytes passes.
    EXPECT_FALSE(IsBelowMinSize(config, stFlash, 209716));
    // Type 5 has no setting of its own and uses 1 MB, so 1048575 bytes is below it.
    EXPECT_TRUE(IsBelowMinSize(config, 5, 1048575));
    // An unknown size of -1 always counts as below the minimum.
    EXPECT_TRUE(IsBelowMinSize(config, stMp3, -1));
}

}  // namespace
