/*
 * Drives one job on the main thread. StartDownload picks the first address, LaunchTransfer runs a
 * transfer for the current AddressIndex, and TransferEnded judges the result and either tries the
 * next address or finishes. A one-second stall timer fails a transfer whose byte count has not
 * moved for longer than MaxTime. Finish lets go of the transfer, removes the row (and, for a
 * deleted job, the slot), reports the outcome and gives the place to waiting jobs.
 */
#include "jobs/core/TJob.h"

#include <filesystem>
#include <utility>

#include "jobs/core/JobWorkerLink.h"
#include "jobs/core/TDownSongThread.h"
#include "jobs/core/TJobList.h"
#include "platform/DateTime.h"
#include "service/WebHelpers.h"

bool IsBelowMinSize(const TConfigInfo& config, int type, int64_t size) {
    double minimum = 1.0;
    switch (type) {
        case stMp3:
            minimum = config.MinMp3;
            break;
        case stRm:
            minimum = config.MinRm;
            break;
        case stWma:
            minimum = config.MinWma;
            break;
        case stFlash:
            minimum = config.MinFlash;
            break;
        default:
            break;
    }
    // Compared in MiB against the minimum for the song type; an unknown type uses 1.0. For
    // example, 800000 bytes is about 0.76 MiB, which is below a minimum of 1.0, so the song counts
    // as too small.
    return static_cast<double>(size) / 1024 / 1024 < minimum;
}

TJob::TJob(TJobList& owner) : owner_(owner) {
    StallTimer.setInterval(1000);
    QObject::connect(&StallTimer, &QTimer::timeout, &StallTimer, [this] { StallTimerTick(); });
}

void TJob::AddLog(const std::string& text, int image) {
    Entry->Log.push_back(FormatLogTime(Now()) + " " + text);
    Row.StateImage = image;
    owner_.NotifyRowChanged(*this);
    owner_.NotifyLogLine(*this);
}

void TJob::SetRowText(int column, const std::string& text) {
    Row.Text[static_cast<size_t>(column)] = text;
    owner_.NotifyRowChanged(*this);
}

void TJob::StartJob() {
    if (State == jsEnded) {  // only a failed job is still listed once it has ended
        owner_.RestartJob(*this);
        return;
    }
    // A job paused while it waited for a place goes back to the queue; so does a waiting one.
    const bool queued = State == jsWaiting || (State == jsPaused && PausedFromQueue);
    // Example: a job paused while jsWaiting has PausedFromQueue set, so starting it makes it
    // jsWaiting again and FillFreePlaces decides whether it runs.
    State = queued ? jsWaiting : jsRunning;
    PausedFromQueue = false;
    if (Transfer && Transfer->Held()) Transfer->SetHold(false);
    LastProgress = JobClock::now();  // the stall time-out counts from here, not from the pause
    AddLog("任务开始", jiInfo);
    if (queued) owner_.FillFreePlaces();
}

void TJob::PauseJob() {
    if (State == jsEnded) return;  // a failed job has nothing to hold; it stays ready to start again
    if (State == jsWaiting) PausedFromQueue = true;
    State = jsPaused;
    if (Transfer && !Transfer->Held()) Transfer->SetHold(true);
    SetRowText(jcSpeed, "");  // not moving; the next data brings the rate back
    AddLog("任务暂停", jiPaused);
}

void TJob::StartDownload() {
    if (Entry->Addresses.empty()) return;
    // A job restored from the last run starts once at its saved address; the index then returns to
    // 0, so later starts begin at the first address.
    AddressIndex = std::exchange(ResumeAddressIndex, 0);
    AttemptNo = AddressIndex + 1;
    LaunchTransfer();
}

void TJob::LaunchTransfer() {
    if (!StallTimer.isActive()) StallTimer.start();
    // The old transfer is told to terminate before it is replaced, so its remaining steps skip
    // this job while the worker keeps its own reference to it.
    if (Transfer) Transfer->Terminate();
    TDownSongThread::Setup setup;
    setup.Entry = Entry;
    setup.AddressIndex = AddressIndex;
    setup.Slot = Slot;
    setup.Config = Config;
    setup.MainWindow = owner_.Link();
    setup.ResumePart = PartPath;
    Transfer = std::make_shared<TDownSongThread>(std::move(setup));
    Transfer->Start();
    LastReceived = 0;
    LastProgress = JobClock::now();
    // This restarts the timer even when it is already active, so the first stall check comes a
    // full second after the launch.
    StallTimer.start();
    State = jsRunning;
}

void TJob::TransferEnded() {
    PartPath.clear();  // saved under its name, or gone with the attempt
    const bool skipped = Transfer && Transfer->SkipRequested();
    // A song below the minimum size, or an address the user skipped, counts as failed. State may
    // already be jsFailed when the stall timer called this.
    if (IsBelowMinSize(*this, Entry->FileSize) || skipped) {
        State = jsFailed;
        // Only a file this job wrote is deleted; a file of the same name from elsewhere stays.
        if (WroteSongFile && std::filesystem::exists(Entry->LocalPath)) DeletePath(Entry->LocalPath, false);
        WroteSongFile = false;
    }
    if (Transfer) {
        // The stop mark and Terminate make the transfer end silently, so it never reaches this job
        // again.
        Transfer->AbortRequest(true);
        Transfer->Terminate();
        Transfer.reset();
    }
    StallTimer.stop();
    if (State == jsFailed)
        TryNextAddress();
    else
        Finish();
}

void TJob::TryNextAddress() {
    const int count = static_cast<int>(Entry->Addresses.size());
    // Example: with 3 addresses and index 2, the last address has been tried (2 >= 2) and the job
    // ends failed.
    if (AddressIndex >= count - 1) {
        AddLog("已经没有可用地址,任务结束。 ", jiError);
        State = jsFailed;
        Finish();
        return;
    }
    ++AddressIndex;
    ++AttemptNo;
    const std::string& address = Entry->Addresses[static_cast<size_t>(AddressIndex)];
    SetRowText(jcAddress, address);
    AddLog("开始尝试第 " + std::to_string(AttemptNo) + " 个下载地址：" + address, jiInfo);
    LaunchTransfer();
}

void TJob::StallTimerTick() {
    // The closing step has run, so WM_TRANSFER_DONE is already on its way; ending the transfer
    // here as well would end it twice.
    if (!Transfer || Transfer->ClosingStepDone) return;  // its own message is on the way
    const int32_t received = Transfer->Received();
    // Refreshing LastProgress while paused keeps the pause out of the idle time.
    if (received != LastReceived || State == jsPaused) {  // a paused job does not time out
        LastReceived = received;
        LastProgress = JobClock::now();
        return;
    }
    // Example: with MaxTime 30, 30 idle seconds still pass and 31 fail, because the test is
    // strict.
    const auto idle = std::chrono::duration_cast<std::chrono::seconds>(JobClock::now() - LastProgress).count();
    if (idle > Config.MaxTime) {
        AddLog("下载超时，尝试下一个下载地址。", jiError);
        State = jsFailed;
        StallTimer.stop();
        TransferEnded();
    }
}

void TJob::Finish() {
    if (Transfer) {
        Transfer->AbortRequest(true);
        Transfer->Terminate();
        Transfer.reset();
    }
    StallTimer.stop();
    // Holds the job released from its slot until Finish returns, so the calls on the owner below
    // still run on a live object.
    std::unique_ptr<TJob> released;  // a deleted job goes once it has given its place back
    if (DeleteRequested) {
        std::error_code error;
        if (WroteSongFile && std::filesystem::exists(Entry->LocalPath, error) && !DeletePath(Entry->LocalPath, false))
            AddLog("文件删除失败。", jiError);
        owner_.RemoveRow(*this);
        released = owner_.ReleaseSlot(Slot);
    } else if (State != jsFailed) {
        MoveToPlayList();
    }
    // A deleted job reports nothing. The success flag is read before State becomes jsEnded.
    if (!DeleteRequested) emit owner_.jobEnded(QString::fromStdString(Entry->Title), State != jsFailed);
    State = jsEnded;
    owner_.StartWaitingJobs(*this);
}

void TJob::MoveToPlayList() {
    // The song is announced before the row goes away.
    owner_.SongArrived(*this);
    owner_.RemoveRow(*this);
}

void SkipCurrentAddress(TJob& job) {
    if (job.State == jsRunning && job.Transfer) job.Transfer->SkipAddress({});
}
