// Jobs kept from one run to the next: the program ends in the middle of a song, starts again, and
// the job is back in its state and continues its part file when the mirror answers the range it
// asks for, or starts the song over when it does not. A kept-jobs file that is cut short, garbage
// or names files that are not our part files gives the jobs that are whole and touches nothing else.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "TransferFixture.h"
#include "jobs/core/JobStore.h"
#include "jobs/core/RangeAnswer.h"
#include "jobs/core/TDownSongThread.h"
#include "service/LeftoverFiles.h"
#include "support/QtTestApp.h"

using namespace jobtest;
namespace fs = std::filesystem;

namespace {

// Google Test takes ownership of the environment and sets it up before the first test; the
// constant exists only so that the registration runs during static initialisation.
const auto* const kApp = ::testing::AddGlobalTestEnvironment(new QtTestApp<QCoreApplication>);

// With the route in EndDuringSong sending 20000-byte chunks, the song arrives in 30 chunks, each
// after a 25 ms delay, so the exit can cut the body well past its start and well before its end.
const std::string kSong = Bytes(600000, 'r');

class ResumeTest : public TransferTest {
protected:
    // The kept-jobs file sits in programDir, not in the save folder, so the listings of dir
    // checked below show only songs and part files.
    std::string StorePath() const { return programDir.File("jobs.ini"); }

    // The end as the window's exit runs it; then the job list goes and every worker ends.
    void Exit() {
        // The jobs must be written while the list still holds them, and the part file must be
        // measured only after the workers have been drained; reversed, there would be nothing to
        // keep or a file still growing.
        ASSERT_TRUE(KeepJobsAtExit(*jobs, StorePath()));
        jobs.reset();
        DrainWorkers();
    }

    // The next start: the clean-up, then a new job list with the kept jobs back.
    StoredJobs Start() {
        // Taking the store empties it, as the check after Start shows. Passing the kept part files
        // to the clean-up is what lets a kept part file survive it. Only then does a fresh list
        // take the jobs back.
        StoredJobs kept = TakeJobStore(StorePath(), ConfigInfo.SaveDir);
        RemoveLeftoverFiles({ConfigInfo.SaveDir}, kept.PartFiles());
        jobs = std::make_unique<TJobList>(ConfigInfo);
        jobs->RestoreJobs(kept.jobs);
        return kept;
    }

    // A search job whose slow song is cut off by the end once part of it has arrived.
    void EndDuringSong(bool pauseFirst) {
        // A ranged answer honours the request's range, and the chunking makes the body slow enough
        // to be caught half way.
        server.Route("/m/song.mp3", [](const FixtureRequest& request) {
            FixtureResponse r = FixtureResponse::Ranged(request, kSong);
            r.chunkSize = 20000;
            r.chunkDelayMs = 25;
            return r;
        });
        TJob* job = AddSearchJob(server.Url("/m/song.mp3"));
        // More than 100000 of the 600000 bytes must have arrived, so the kept part file is
        // strictly between empty and whole, as the test asserts.
        ASSERT_TRUE(WaitFor([&] { return job->Transfer && job->Transfer->Received() > 100000; }));
        if (pauseFirst) job->PauseJob();
        Exit();
    }

    // Returns the full path of the first name in the save folder that passes IsPartFileName, or an
    // empty string when there is none, which the test reads as a lost part file.
    std::string PartFileIn() const {
        for (const std::string& name : FilesIn(dir.Path()))
            if (IsPartFileName(name)) return dir.File(name);
        return {};
    }

    TempFolder programDir;
};

// One restart scenario: whether the job was paused at the exit, how the mirror answers after the
// restart, and whether the part file is continued.
struct MirrorCase {
    const char* name;
    bool pausedAtExit;
    std::function<FixtureResponse(const FixtureRequest&)> answer;  // the mirror after the restart
    bool continues;                                                // else the song starts over
};

// Google Test prints a parameter in its messages through PrintTo; printing the name alone keeps
// the std::function out of the output.
void PrintTo(const MirrorCase& c, std::ostream* os) {
    *os << c.name;
}

class AfterRestart : public ResumeTest, public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(AfterRestart, TheJobIsBackAndItsSongIsWhole) {
    const MirrorCase& c = GetParam();
    EndDuringSong(c.pausedAtExit);
    struct stat st {};
    ASSERT_EQ(::stat(StorePath().c_str(), &st), 0);
    // Only the owner may read and write the kept-jobs file: the permission bits must be exactly
    // 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string part = PartFileIn();
    ASSERT_FALSE(part.empty()) << "the part file was not kept";
    // The part file's size is the offset that the restarted job must ask from.
    const auto kept = fs::file_size(part);
    ASSERT_GT(kept, 0u);
    ASSERT_LT(kept, kSong.size());

    server.Route("/m/song.mp3", c.answer);
    // Requests made after the restart are found by their index, counting on from this number.
    const size_t requestsBefore = server.Requests().size();
    const StoredJobs stored = Start();
    ASSERT_EQ(stored.jobs.size(), 1u);
    // Back in the list, the job is no longer in the file: a crash from here on cannot bring it back twice.
    EXPECT_TRUE(ReadJobStore(StorePath(), ConfigInfo.SaveDir).jobs.empty());
    TJob* job = jobs->JobAt(0);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Row.Text[jcTitle], "Song");
    if (c.pausedAtExit) {
        EXPECT_EQ(job->State, jsPaused);
        // A job that comes back paused sends nothing to the mirror until StartJob is called.
        EXPECT_EQ(server.Requests().size(), requestsBefore) << "a paused job must wait to be started";
        job->StartJob();
    }

    job = Finished(0);
    const auto requests = server.Requests();
    ASSERT_GT(requests.size(), requestsBefore);
    // In every case the first request after the restart asks from the kept size, for example
    // "bytes=120000-" for 120000 kept bytes. The cases differ only in how the mirror answers that
    // request.
    EXPECT_EQ(requests[requestsBefore].Header("range"), "bytes=" + std::to_string(kept) + "-");
    // Whether continued or started over, the saved file must be byte for byte the whole song, with
    // no part file left beside it.
    EXPECT_TRUE(TempFolder::Read(dir.File("song.mp3")) == kSong) << "the saved song is not the song served";
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"song.mp3"});
    const std::string continued = "从第 " + std::to_string(kept) + " 字节继续下载";
    // Exactly one of the two log lines appears: the one naming the kept byte count when the job
    // continues, the other when it starts over.
    EXPECT_EQ(HasLine(*job->Entry, continued), c.continues) << ::testing::PrintToString(LogTexts(*job->Entry));
    EXPECT_EQ(HasLine(*job->Entry, "服务器不支持断点续传，重新下载"), !c.continues);
}

// A request for "bytes=0-" gets the song as it is. A request to continue gets the rest, but
// labelled as a whole file that starts at 0. For 120000 kept bytes the body is 480000 bytes with
// "bytes 0-479999/480000", which does not match the offset asked. The job then starts over with
// "bytes=0-".
FixtureResponse WrongContentRange(const FixtureRequest& request) {
    if (request.Header("range") == "bytes=0-") return FixtureResponse::Ranged(request, kSong);
    FixtureResponse r = FixtureResponse::Ranged(request, kSong);  // the rest, but labelled as the start
    r.headers = {
        {"Content-Range", "bytes 0-" + std::to_string(r.body.size() - 1) + "/" + std::to_string(r.body.size())}};
    return r;
}

// The last argument names each instance after its case, for example AfterRestart/no_ranges.
INSTANTIATE_TEST_SUITE_P(
    Mirrors, AfterRestart,
    ::testing::Values(MirrorCase{"running_ranges", false,
                                 [](const FixtureRequest& r) { return FixtureResponse::Ranged(r, kSong); }, true},
                      MirrorCase{"paused_ranges", true,
                                 [](const FixtureRequest& r) { return FixtureResponse::Ranged(r, kSong); }, true},
                      MirrorCase{"no_ranges", false, [](const FixtureRequest&) { return FixtureResponse::Text(kSong); },
                                 false},
                      MirrorCase{"wrong_content_range", false, WrongContentRange, false}),
    [](const auto& test) { return std::string(test.param.name); });

// ContinuedTotal is called with the offset 100 asked for. It returns the song's total only for a
// 206 whose Content-Range is exactly "bytes 100-(total-1)/total" and whose total agrees with any
// size known before. Every other answer gives -1.
TEST(RangeAnswer, OnlyTheExactRestContinues) {
    struct Case {
        int status;
        const char* contentRange;
        long long expected;  // the song's size as known before, 0 when unknown
        long long total;     // -1: start over
    };
    // Only the first two cases continue. The rest fail in order on: a known size of 2000 against
    // 1000, status 200, a start of 0, an end of 998, an unknown total, an end before the start,
    // trailing text, a sign, another unit, no header, and a total too large to hold.
    const Case cases[] = {
        {206, "bytes 100-999/1000", 1000, 1000},
        {206, "bytes 100-999/1000", 0, 1000},
        {206, "bytes 100-999/1000", 2000, -1},
        {200, "bytes 100-999/1000", 1000, -1},
        {206, "bytes 0-999/1000", 1000, -1},
        {206, "bytes 100-998/1000", 1000, -1},
        {206, "bytes 100-999/*", 1000, -1},
        {206, "bytes 100-99/100", 0, -1},
        {206, "bytes 100-999/1000 x", 1000, -1},
        {206, "bytes -100-999/1000", 1000, -1},
        {206, "items 100-999/1000", 1000, -1},
        {206, "", 1000, -1},
        {206, "bytes 100-999/99999999999999999999", 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContinuedTotal(100, c.expected, c.status, c.contentRange), c.total)
            << c.status << " " << c.contentRange << " expected " << c.expected;
}

TEST_F(ResumeTest, APartFileLargerThanTheSongStartsOver) {
    server.Route("/m/song.mp3", [](const FixtureRequest& r) { return FixtureResponse::Ranged(r, kSong); });
    StoredJob stored;
    stored.entry = SearchRow("Song", server.Url("/m/song.mp3"));
    stored.entry->LocalPath = dir.File("song.mp3");
    // The known size is the song's own, and the part file below is 10 bytes longer than it.
    stored.entry->FileSize = static_cast<int32_t>(kSong.size());
    stored.fromSearch = true;
    // The name has the part-file form, so the job takes it as its part file and judges its size.
    stored.partPath = dir.Write(".vorlo-part-big123", Bytes(kSong.size() + 10, 'x'));
    WriteJobStore(StorePath(), {stored});

    Start();
    TJob* job = Finished(0);

    const auto requests = server.Requests();
    // A single request from byte 0: the oversized part file is never offered as a range to
    // continue.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("range"), "bytes=0-");
    EXPECT_TRUE(TempFolder::Read(dir.File("song.mp3")) == kSong);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"song.mp3"});
    EXPECT_TRUE(HasLine(*job->Entry, "上次下载的数据与歌曲大小不符，重新下载"));
}

// A finished job and a failed job are both ended when the program exits, and neither is written to
// the store.
TEST_F(ResumeTest, CompletedAndFailedJobsAreNotKept) {
    server.Route("/ok.mp3", FixtureResponse::Text(Bytes(5000)));
    const int done = AddSearchJob(server.Url("/ok.mp3"))->Slot;
    const int failed = AddSearchJob(server.Url("/missing.mp3"))->Slot;
    Finished(done);
    Finished(failed);
    Exit();
    EXPECT_TRUE(ReadJobStore(StorePath(), ConfigInfo.SaveDir).jobs.empty());
}

// A kept-jobs file of three jobs, the first with its part file, spoilt one way per case.
struct BadStoreCase {
    const char* name;
    // Spoils the file's text (an empty text leaves the file as the case made it).
    std::function<void(std::string& text, const std::string& store, const TempFolder& save,
                       const TempFolder& elsewhere)>
        spoil;
    std::vector<std::string> titles;  // the jobs that come back
    // Whether job A comes back with its part path, and whether its part file must still hold its
    // bytes.
    bool firstKeepsItsPart;
};

void PrintTo(const BadStoreCase& c, std::ostream* os) {
    *os << c.name;
}

class BadStore : public ResumeTest, public ::testing::WithParamInterface<BadStoreCase> {};

TEST_P(BadStore, TheWholeJobsComeBackAndNothingElseIsTouched) {
    const BadStoreCase& c = GetParam();
    TempFolder elsewhere;
    // A file of the user's outside the save folder: by the end it must still read "mine" and stand
    // alone in its folder.
    const std::string usersFile = elsewhere.Write("diary.txt", "mine");
    const std::string part = dir.Write(".vorlo-part-aaa111", "first bytes");
    std::vector<StoredJob> kept;
    for (const char* title : {"A", "B", "C"}) {
        StoredJob job;
        job.entry = SearchRow(title, server.Url(std::string("/") + title + ".mp3"));
        job.entry->LocalPath = dir.File(std::string(title) + ".mp3");
        job.entry->FileSize = 1000;
        job.fromSearch = true;
        // All three are paused, so restoring them starts no transfer; no route is set in this
        // test.
        job.paused = true;
        kept.push_back(job);
    }
    kept[0].partPath = part;
    WriteJobStore(StorePath(), kept);
    std::string text = TempFolder::Read(StorePath());
    c.spoil(text, StorePath(), dir, elsewhere);
    // An empty text means the case changed the file itself (for example, resized it), so nothing
    // is written back over it. The "whole" case keeps the text and writes it back unchanged.
    if (!text.empty()) std::ofstream(StorePath(), std::ios::binary | std::ios::trunc) << text;

    const StoredJobs stored = Start();

    std::vector<std::string> titles;
    for (const StoredJob& job : stored.jobs) titles.push_back(job.entry->Title);
    EXPECT_EQ(titles, c.titles);
    // The part path can be checked only when A is the first job back.
    if (!c.titles.empty() && c.titles.front() == "A") {
        EXPECT_EQ(stored.jobs.front().partPath, c.firstKeepsItsPart ? part : std::string());
    }
    // The list shows a row for each job that came back, and for no other.
    EXPECT_EQ(jobs->Rows()->rowCount(), static_cast<int>(c.titles.size()));
    if (c.firstKeepsItsPart) {
        EXPECT_EQ(TempFolder::Read(part), "first bytes") << "a kept part file was removed";
    }
    EXPECT_EQ(TempFolder::Read(usersFile), "mine");
    EXPECT_EQ(FilesIn(elsewhere.Path()), std::vector<std::string>{"diary.txt"});
}

// Replaces the first occurrence only; a missing text fails the test and prints the text sought.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, BadStore,
    ::testing::Values(
        BadStoreCase{"whole",
                     [](std::string&, const std::string&, const TempFolder&, const TempFolder&) {},
                     {"A", "B", "C"},
                     true},
        BadStoreCase{"cut_in_half",
                     [](std::string& text, const std::string&, const TempFolder&, const TempFolder&) {
                         // Cuts the text just before the State key that follows "[Job2]", which
                         // leaves that section without its state and drops everything after it;
                         // only A comes back whole.
                         text.resize(text.find("State", text.find("[Job2]")));
                     },
                     {"A"},
                     true},
        BadStoreCase{"garbage",
                     [](std::string& text, const std::string&, const TempFolder&, const TempFolder&) {
                         text.clear();
                         // 65536 bytes made by the same formula on every run, so the case repeats
                         // exactly; no job can be read from them.
                         for (int i = 0; i < 65536; ++i) text += static_cast<char>((i * 7919) % 251);
                     },
                     {},
                     false},
        BadStoreCase{"hundred_megabytes",
                     [](std::string& text, const std::string& store, const TempFolder&, const TempFolder&) {
                         text.clear();
                         // The text is cleared so that it is not written back, and the store
                         // itself is grown to 100 << 20, that is 104857600 bytes. A store that
                         // size gives no jobs.
                         fs::resize_file(store, 100 << 20);
                     },
                     {},
                     false},
        BadStoreCase{"nonsense_state",
                     [](std::string& text, const std::string&, const TempFolder&, const TempFolder&) {
                         // All three jobs were written as "State=Paused"; only A's first
                         // occurrence changes, so A is refused while B and C come back.
                         Replace(text, "State=Paused", "State=Running");
                     },
                     {"B", "C"},
                     false},
        BadStoreCase{"part_file_missing",
                     [](std::string&, const std::string&, const TempFolder& save, const TempFolder&) {
                         // A comes back, but without the part file that is no longer there.
                         fs::remove(save.File(".vorlo-part-aaa111"));
                     },
                     {"A", "B", "C"},
                     false},
        BadStoreCase{"part_file_a_symlink",
                     [](std::string&, const std::string&, const TempFolder& save, const TempFolder& elsewhere) {
                         fs::remove(save.File(".vorlo-part-aaa111"));
                         // The part name now leads to the user's file: A comes back without a part
                         // file, and the user's file must stay as it was.
                         fs::create_symlink(elsewhere.File("diary.txt"), save.File(".vorlo-part-aaa111"));
                     },
                     {"A", "B", "C"},
                     false},
        BadStoreCase{"part_file_a_folder",
                     [](std::string&, const std::string&, const TempFolder& save, const TempFolder&) {
                         fs::remove(save.File(".vorlo-part-aaa111"));
                         // A folder under the part-file name is not taken as A's part file.
                         fs::create_directory(save.File(".vorlo-part-aaa111"));
                     },
                     {"A", "B", "C"},
                     false},
        BadStoreCase{"not_a_part_file_name",
                     [](std::string& text, const std::string&, const TempFolder&, const TempFolder& elsewhere) {
                         // The part path climbs out of the save folder towards the user's file and
                         // is not a part-file name, so A comes back without it.
                         Replace(text, "PartFile=.vorlo-part-aaa111",
                                 "PartFile=../" + fs::path(elsewhere.Path()).parent_path().filename().string() +
                                     "/diary.txt");
                     },
                     {"A", "B", "C"},
                     false},
        BadStoreCase{"song_outside_the_save_folder",
                     [](std::string& text, const std::string&, const TempFolder& save, const TempFolder& elsewhere) {
                         // A's song name is moved onto the user's file outside the save folder; A
                         // still comes back, but its part file is not kept.
                         Replace(text, "SaveAs=" + save.File("A.mp3"), "SaveAs=" + elsewhere.File("diary.txt"));
                     },
                     {"A", "B", "C"},
                     false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
