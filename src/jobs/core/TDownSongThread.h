#pragma once
// One attempt of a job to fetch its song file from one candidate address. The job and the worker
// share this object: the job keeps it as long as it reads it (Received, SkipRequested), the worker
// as long as it runs, so neither ever reads freed memory. A stopped transfer (AbortRequest with the
// stop mark, then Terminate) ends silently and never touches the job again.
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "jobs/core/SongPartFile.h"
#include "jobs/core/TJob.h"
#include "service/ConfigInfo.h"
#include "service/SongSearchInfo.h"
#include "tags/core/SongTags.h"

class HttpClient;
class JobWorkerLink;

class TDownSongThread : public std::enable_shared_from_this<TDownSongThread> {
public:
    struct Setup {
        TSongRow Entry;
        int32_t AddressIndex = 0;
        int32_t Slot = 0;
        TConfigInfo Config;
        std::shared_ptr<JobWorkerLink> MainWindow;
        // A part file of an earlier attempt at this address to continue with a range request;
        // the song's size is then the entry's FileSize when known.
        std::string ResumePart;
    };
    // On the main thread: takes the candidate address and chooses the target name (recorded in
    // Entry.LocalPath, so every later attempt aims at the same name). The body streams into a part
    // file; a successful attempt saves it under the first free name from the target and records
    // that name instead. Nothing that exists is ever replaced. With a part file to continue, the
    // request asks for the rest ("Range: bytes=N-"); when the mirror does not answer with exactly
    // that rest, the part file is emptied and the song comes whole.
    explicit TDownSongThread(Setup setup);
    ~TDownSongThread();
    // Runs the attempt on a worker thread of its own.
    void Start();

    // Safe from either thread.
    void AbortRequest(bool markStopped);
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    void SkipAddress(const std::string& reason);
    void SetHold(bool hold);
    bool Held() const;
    int32_t Received() const { return received_; }
    bool SkipRequested() const { return skipRequested_; }
    bool StopRequested() const { return stopRequested_; }

    // Main thread: the closing step (done or failed) has run, so its WM_TRANSFER_DONE is this
    // transfer's own and not a late one of a transfer the job has already let go.
    bool ClosingStepDone = false;

    const std::string& Url() const { return url_; }
    const std::string& FilePath() const { return filePath_; }

    using SyncFn = std::function<bool(const std::function<void()>&)>;
    void Execute(const SyncFn& synchronize);

private:
    using Clock = JobClock;
    // Runs fn on the main thread with this transfer's job, unless the transfer was told to
    // terminate or the job (or the job list) is gone.
    void Step(const std::function<void(TJob&)>& fn);
    void DocBegin(int status, long long length);
    bool DocData(const char* data, size_t size);
    void ShowProgressTexts(TJob& job);
    void RunRequest();
    void OpenResumePart();
    // For a request that asked for the rest: true when the answer is dropped for a new request from
    // the start; the part file is emptied whenever it is not continued.
    bool DropAnswerToRange(int status);
    void CloseAttempt();
    void AddSongTags();
    std::string TakeSkipText();

    // Set on the main thread before Start; read-only afterwards.
    TSongRow entry_;
    int32_t addressIndex_;
    int32_t slot_;
    TConfigInfo config_;
    std::shared_ptr<JobWorkerLink> link_;
    std::string url_;
    std::string filePath_;
    std::string targetError_;
    int songType_;
    SongTagValues tags_;  // what the finished song should be tagged with
    std::string resumePart_;
    int64_t expectedSize_ = 0;

    // Shared between the job and the worker.
    std::atomic<bool> terminated_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> skipRequested_{false};
    std::atomic<int32_t> received_{0};
    mutable std::mutex mutex_;      // guards the client pointer, the skip text and the hold
    HttpClient* client_ = nullptr;  // exists only while the request runs
    bool abortWanted_ = false;
    bool hold_ = false;
    Clock::time_point holdSince_;
    std::atomic<int64_t> heldNanos_{0};  // time spent on hold, left out of the speed
    std::string skipText_;

    // The worker's own.
    SyncFn synchronize_;
    bool succeeded_ = false;
    std::string errorText_;
    std::string writeError_;  // the part file failed; ends the request
    int64_t docSize_ = 0;
    int64_t position_ = 0;
    int32_t slowCount_ = 0;
    bool docBegan_ = false;
    Clock::time_point docBeginTime_, lastDataTime_, lastShownTime_;
    int64_t heldAtDocBegin_ = 0;
    bool progressPending_ = false;
    double speed_ = 0;       // bytes per second, the latest sample
    std::string location_;   // the latest redirect's address
    SongPartFile partFile_;  // the worker's, and the closing step's while the worker waits for it

    // The worker's, when a part file is continued.
    long long resumeFrom_ = 0;  // bytes of the part file the request continues after
    std::string contentRange_;  // of the final response
    bool startOver_ = false;    // the answer to the range request is dropped and the song asked for whole
};

// The largest song a transfer takes: 2 GiB less a byte, so every size fits the job's 32-bit
// counters. An address that announces more is skipped. No more is ever received either: a body
// without an announced length is skipped before its first byte, and one is cut at its length.
constexpr int64_t kMaxSongBytes = INT32_MAX;

// One speed sample: the average speed since the document began, over whole seconds (at least
// one); slow when the whole kilobytes per second plus one are below the minimum speed.
bool IsSlowSample(int64_t received, double elapsedSeconds, int minSpeed, double* bytesPerSecond = nullptr);

// The speed cell of a job row: a rate in kilobytes per second, one decimal.
std::string SpeedText(double bytesPerSecond);
