#pragma once
// One download job: one song, its candidate addresses, the transfer now running for it, its log
// and its row in the job list. All of it lives on the main thread; workers reach it only through
// synchronized steps and window messages that name its slot.
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "service/ConfigInfo.h"
#include "service/SongSearchInfo.h"

enum JobState : uint8_t { jsRunning, jsPaused, jsWaiting, jsCompleted, jsFailed, jsEnded };

// The caption and the seven sub-items of a job row.
enum JobColumn { jcTitle, jcSinger, jcType, jcSize, jcProgress, jcSpeed, jcAddress, jcFile, jcColumnCount };

// State images of a job row (il3).
enum JobImage { jiNone = -1, jiClock = 0, jiInfo = 1, jiPaused = 2, jiError = 3, jiTick = 4, jiQueued = 5 };

using JobClock = std::chrono::steady_clock;

// A job row as the job list holds it; a view (lv_down) mirrors it.
struct TJobRow {
    std::array<std::string, jcColumnCount> Text;
    int StateImage = jiNone;
    bool Shown = false;  // false once the row has left the list
};

class TJobList;
class TDownSongThread;

class TJob {
public:
    explicit TJob(TJobList& owner);
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;

    int32_t Slot = 0;
    TJobRow Row;
    uint64_t SourceRow = 0;   // identity of the list row the job was made from; only compared
    bool FromSearch = false;  // made from a search row (its one address), else from a chart row
    JobState State = jsRunning;
    int32_t LastReceived = 0;
    int32_t AddressIndex = 0;
    std::shared_ptr<TDownSongThread> Transfer;
    int32_t AttemptNo = 0;
    JobClock::time_point LastProgress;
    bool DeleteRequested = false;
    // A failed attempt leaves nothing and a successful one saves under a free name (then recorded
    // in LocalPath), so a file at LocalPath that this job did not write is someone else's (an earlier
    // download of the same name) and must survive the job's failure or deletion.
    bool WroteSongFile = false;
    TConfigInfo Config;
    TSongRow Entry;
    QTimer StallTimer;

    // Bookkeeping beyond the record.
    uint64_t Serial = 0;           // unique per job for the whole run; workers carry it with the slot
    bool HoldsPlace = false;       // counts in RunningJobs
    bool Resolving = false;        // an address lookup was started and its message not yet handled
    bool ResolveDone = false;      // the lookup's closing step has run (its message is the real one)
    bool PausedFromQueue = false;  // paused while waiting: starting it again puts it back in the queue
    // The part file holding the song's bytes so far: the running transfer's, or one kept from the
    // last run that the next transfer continues. Empty when there is none.
    std::string PartPath;
    int32_t ResumeAddressIndex = 0;  // a job back from the last run starts at the address it had

    void AddLog(const std::string& text, int image);
    void SetRowText(int column, const std::string& text);

    // Resumes a paused job, or runs a failed one again from the start (see TJobList::RestartJob).
    void StartJob();
    void PauseJob();
    void StartDownload();
    void TryNextAddress();
    void LaunchTransfer();
    void TransferEnded();
    void Finish();
    void StallTimerTick();
    void MoveToPlayList();

    TJobList& Owner() const { return owner_; }

private:
    TJobList& owner_;
};

// True when `size` bytes are below the minimum the settings give for the song type.
bool IsBelowMinSize(const TConfigInfo& config, int type, int64_t size);
inline bool IsBelowMinSize(const TJob& job, int64_t size) {
    return IsBelowMinSize(job.Config, job.Entry->Type, size);
}

// Skipping the current address: only for a running job with a transfer.
void SkipCurrentAddress(TJob& job);
