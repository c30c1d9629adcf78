// How a transfer saves its song: never over anything that exists (the first free numbered name
// instead), streamed to disk through a part file that only a complete, synced body leaves under a
// real name, cut at the announced length, and gone without a trace when the attempt fails.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/QtTestApp.h"
#include "TransferFixture.h"
#include "jobs/core/TDownSongThread.h"

using namespace jobtest;

namespace {

// Registered during static initialisation so that the Qt application exists before any test runs.
const auto* const kApp = ::testing::AddGlobalTestEnvironment(new QtTestApp<QCoreApplication>);

// One naming case: the rename setting, the job's title, the path served, what already stands in
// the save folder, and the name the song must get.
struct NameCase {
    const char* name;
    bool autoRename;
    std::string title;
    std::string urlPath;
    std::vector<std::string> existingFiles;  // a name ending in "/" is a folder
    std::string savedAs;                     // the name the song must get
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class SavedName : public TransferTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SavedName, NothingExistingIsReplacedAndTheLogNamesTheFileUsed) {
    const NameCase& c = GetParam();
    ConfigInfo.Auto_ReName = c.autoRename;
    std::vector<std::string> expectedFiles{c.savedAs};
    for (const std::string& name : c.existingFiles) {
        // A folder is made by writing a file inside it. Its expected listing entry is the folder's
        // name without the slash.
        if (name.back() == '/')
            dir.Write(name + "inside", "kept " + name);
        else
            dir.Write(name, "kept " + name);
        expectedFiles.push_back(name.back() == '/' ? name.substr(0, name.size() - 1) : name);
    }
    // Sorted so that it compares directly with FilesIn's listing.
    std::sort(expectedFiles.begin(), expectedFiles.end());
    const std::string body = Bytes(120000, 'n');
    server.Route(c.urlPath, FixtureResponse::Text(body));

    TJob* job = Finished(AddSearchJob(server.Url(c.urlPath), c.title)->Slot);

    const std::string saved = dir.File(c.savedAs);
    EXPECT_TRUE(TempFolder::Read(saved) == body) << "the saved song is not the body sent";
    for (const std::string& name : c.existingFiles)
        EXPECT_EQ(TempFolder::Read(dir.File(name.back() == '/' ? name + "inside" : name)), "kept " + name) << name;
    EXPECT_EQ(FilesIn(dir.Path()), expectedFiles);  // and no part file left
    // The rename line, naming the full path used, appears exactly when something was already in
    // the way.
    const bool renamed = !c.existingFiles.empty();
    EXPECT_EQ(HasLine(*job->Entry, "文件已存在，歌曲保存为：" + saved), renamed)
        << ::testing::PrintToString(LogTexts(*job->Entry));
    EXPECT_EQ(LogTexts(*job->Entry).back(), "下载完成。");
    EXPECT_EQ(job->Row.Text[jcFile], saved);
    EXPECT_EQ(playList, std::vector<std::string>{saved});
}

// The number goes before the last extension ("song.mp3" gives "song (2).mp3"), or at the end when
// there is none. The rename setting names the file after the title, so "月光" skips past "(2)" to
// "(3)". "SysCon.ini" does not block "SysCon.mp3", but "SysCon.mp3" does.
INSTANTIATE_TEST_SUITE_P(
    Targets, SavedName,
    ::testing::Values(
        NameCase{"free name", false, "t", "/m/song.mp3", {}, "song.mp3"},
        NameCase{"earlier song", false, "t", "/m/song.mp3", {"song.mp3"}, "song (2).mp3"},
        NameCase{"settings file", false, "t", "/m/config.ini", {"config.ini"}, "config (2).ini"},
        NameCase{
            "flash plug-in", false, "t", "/m/vorlo_flashview.so", {"vorlo_flashview.so"}, "vorlo_flashview (2).so"},
        NameCase{"folder", false, "t", "/m/song.mp3", {"song.mp3/"}, "song (2).mp3"},
        NameCase{"no extension", false, "t", "/m/noext", {"noext"}, "noext (2)"},
        NameCase{"title taken twice", true, "月光", "/m/x.mp3", {"月光.mp3", "月光 (2).mp3"}, "月光 (3).mp3"},
        NameCase{
            "title with settings name", true, "SysCon", "/m/x.mp3", {"SysCon.mp3", "SysCon.ini"}, "SysCon (2).mp3"}),
    [](const auto& test) {
        // Test names may hold only letters, digits and underscores, so spaces and hyphens become
        // underscores.
        std::string n = test.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

TEST_F(TransferTest, TwoJobsOfOneTitleAtOnceGetTwoNames) {
    ConfigInfo.Auto_ReName = true;
    for (const char* path : {"/a/1.mp3", "/b/2.mp3"}) {
        FixtureResponse r = FixtureResponse::Text(Bytes(400000, path[1]));
        r.chunkSize = 50000;
        r.chunkDelayMs = 20;  // both bodies are in flight together
        server.Route(path, r);
    }
    TJob* first = AddSearchJob(server.Url("/a/1.mp3"), "同名");
    TJob* second = AddSearchJob(server.Url("/b/2.mp3"), "同名");
    // Both search jobs take a running place at once, so the two bodies compete for the same name.
    EXPECT_EQ(jobs->RunningJobs, 2);
    first = Finished(first->Slot);
    second = Finished(second->Slot);

    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"同名 (2).mp3", "同名.mp3"}));
    EXPECT_NE(first->Entry->LocalPath, second->Entry->LocalPath);
    EXPECT_TRUE(TempFolder::Read(first->Entry->LocalPath) == Bytes(400000, 'a'));
    EXPECT_TRUE(TempFolder::Read(second->Entry->LocalPath) == Bytes(400000, 'b'));
    // Which job claims the free name first is not fixed, so the check follows whichever job got
    // "(2)".
    const TJob* renamed = first->Entry->LocalPath == dir.File("同名 (2).mp3") ? first : second;
    EXPECT_TRUE(HasLine(*renamed->Entry, "文件已存在，歌曲保存为：" + dir.File("同名 (2).mp3")));
}

// The free name is claimed when the song is saved, not judged when the transfer starts.
TEST_F(TransferTest, NameTakenWhileTheBodyArrivesIsNotReplaced) {
    FixtureResponse slow = FixtureResponse::Text(Bytes(400000, 's'));
    slow.chunkSize = 20000;
    slow.chunkDelayMs = 20;
    server.Route("/t/song.mp3", slow);
    TJob* job = AddSearchJob(server.Url("/t/song.mp3"));
    // The name is taken only after the first bytes have arrived, that is, after the transfer has
    // begun.
    ASSERT_TRUE(WaitFor([&] { return job->Transfer && job->Transfer->Received() > 0; }));
    dir.Write("song.mp3", "arrived meanwhile");
    job = Finished(job->Slot);
    EXPECT_EQ(TempFolder::Read(dir.File("song.mp3")), "arrived meanwhile");
    EXPECT_TRUE(TempFolder::Read(dir.File("song (2).mp3")) == Bytes(400000, 's'));
    EXPECT_TRUE(HasLine(*job->Entry, "文件已存在，歌曲保存为：" + dir.File("song (2).mp3")));
}

// The second field of /proc/self/statm is the number of resident pages; multiplied by the page
// size, it gives bytes. A failed read gives 0.
long long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// 1 << 30 is 1073741824 bytes, sent in 256 KiB chunks. Resident memory may not grow by 30 MiB, so
// the body cannot be held in memory on its way to disk.
TEST_F(TransferTest, AGigabyteStreamsToDiskWithFlatMemory) {
    constexpr size_t kSize = size_t{1} << 30;
    FixtureResponse big;
    big.generatedBodySize = kSize;
    big.chunkSize = 256 * 1024;
    server.Route("/big.mp3", big);

    const long long before = ResidentBytes();
    long long peak = before;
    TJob* job = AddSearchJob(server.Url("/big.mp3"));
    ASSERT_TRUE(WaitFor(
        [&] {
            // Memory is sampled on each poll, so the peak reflects the transfer while it runs, not
            // only its end.
            peak = std::max(peak, ResidentBytes());
            return Ended(jobs->JobAt(job->Slot));
        },
        180000));
    peak = std::max(peak, ResidentBytes());

    // The growth in KB is written as a property of the test in its report.
    RecordProperty("resident_growth_kb", static_cast<int>((peak - before) / 1024));
    EXPECT_LT(peak - before, 30LL << 20) << "resident memory grew by " << (peak - before) / 1024 << " KB";
    EXPECT_EQ(LogTexts(*job->Entry).back(), "下载完成。");
    const std::string path = dir.File("big.mp3");
    ASSERT_EQ(std::filesystem::file_size(path), kSize);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The offsets are spot checks: the first bytes, both sides of a 65536 boundary, a large
    // offset, the middle and the last byte. Each is compared with the generator's byte at the same
    // offset.
    for (size_t offset :
         {size_t{0}, size_t{250}, size_t{65535}, size_t{65536}, size_t{123456789}, (kSize >> 1) + 7, kSize - 1}) {
        char byte = 0;
        ASSERT_EQ(::pread(fd, &byte, 1, static_cast<off_t>(offset)), 1);
        EXPECT_EQ(byte, FixtureResponse::GeneratedByte(offset)) << "at " << offset;
    }
    ::close(fd);
}

TEST_F(TransferTest, BodyLongerThanAnnouncedIsCutAtTheAnnouncedLength) {
    FixtureResponse longer = FixtureResponse::Text(Bytes(150000, 'l'));
    // 100000 of the 150000 bytes are announced; only those are saved, and the job still ends as
    // complete.
    longer.announcedLength = 100000;
    server.Route("/long.mp3", longer);
    TJob* job = Finished(AddSearchJob(server.Url("/long.mp3"))->Slot);
    EXPECT_EQ(LogTexts(*job->Entry).back(), "下载完成。");
    EXPECT_TRUE(TempFolder::Read(dir.File("long.mp3")) == Bytes(150000, 'l').substr(0, 100000));
}

// Files may grow to `bytes` only, as on a full disk; a write beyond fails with EFBIG.
class FileSizeLimit {
public:
    // Keeps the current limit and ignores SIGXFSZ, so that growing past the limit makes a write
    // fail with EFBIG instead of ending the process. Only the soft limit is lowered; the hard
    // limit stays.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit first, and then the handler that the constructor replaced.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(TransferTest, FailedWriteLeavesNoPartFileAndTheEarlierFileAsItWas) {
    dir.Write("song.mp3", "earlier");
    // A 3 MiB body against the 1 MiB limit set below: the write must fail part way.
    server.Route("/w/song.mp3", FixtureResponse::Text(Bytes(3 << 20)));
    TJob* job = nullptr;
    {
        FileSizeLimit limit(1 << 20);
        job = Finished(AddSearchJob(server.Url("/w/song.mp3"))->Slot);
    }
    const auto log = LogTexts(*job->Entry);
    ASSERT_GE(log.size(), 2u);
    // The failure names the song's target path, not the part file, followed by the system's text
    // for EFBIG.
    EXPECT_EQ(log[log.size() - 2], "Cannot write file \"" + dir.File("song.mp3") + "\". " + std::strerror(EFBIG));
    EXPECT_EQ(log.back(), "已经没有可用地址,任务结束。 ");
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"song.mp3"});
    EXPECT_EQ(TempFolder::Read(dir.File("song.mp3")), "earlier");
}

TEST_F(TransferTest, DeletingARunningJobRemovesItsPartFileOnly) {
    dir.Write("song.mp3", "earlier");
    FixtureResponse slow = FixtureResponse::Text(Bytes(2000000));
    slow.chunkSize = 20000;
    slow.chunkDelayMs = 20;
    server.Route("/d/song.mp3", slow);
    TJob* job = AddSearchJob(server.Url("/d/song.mp3"));
    ASSERT_TRUE(WaitFor([&] { return job->Transfer && job->Transfer->Received() > 100000; }));
    // The two entries are the earlier song and the part file that is growing.
    ASSERT_EQ(FilesIn(dir.Path()).size(), 2u);  // the part file is there while the body arrives
    jobs->DeleteJob(*job);
    DrainWorkers();
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"song.mp3"});
    EXPECT_EQ(TempFolder::Read(dir.File("song.mp3")), "earlier");
}

}  // namespace
