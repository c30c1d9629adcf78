/*
 * Owns the jobs in slots, the row model that mirrors them, and the count of jobs holding a place
 * against MaxJob. Worker messages arrive as WindowMessage events and are routed by slot, but a job
 * acts only on a message from its current transfer or lookup. NewJob reuses a slot freed by
 * ReleaseSlot, so a slot alone does not identify a job; its Serial does. JobsToKeep saves
 * unfinished jobs and RestoreJobs brings them back queued, to be started by FillFreePlaces.
 */
#include "jobs/core/TJobList.h"

#include "jobs/core/JobStore.h"
#include "jobs/core/JobWorkerLink.h"
#include "jobs/core/TDownSongThread.h"
#include "jobs/core/TGetAddressThread.h"

namespace {

// The order matches the format items: item 0 is MP3, 1 WMA, 2 RM and 3 Flash.
constexpr JobFormat kFormats[] = {{"MP3", stMp3}, {"WMA", stWma}, {"RM", stRm}, {"Flash", stFlash}};

// The texts of a row before its job has done anything.
std::array<std::string, jcColumnCount> NewRowTexts(const TSongSearchInfo& entry, const std::string& typeText) {
    // In column order: title, singer, type, size, progress, speed, address, file.
    return {entry.Title, entry.Singer, typeText, "未知", "0.0%", SpeedText(0), "待获取...", ""};
}

}  // namespace

const JobFormat* FormatOfItem(int itemIndex) {
    // -1 or any index past the table gives no format, so the entry keeps its type.
    if (itemIndex < 0 || itemIndex >= static_cast<int>(std::size(kFormats))) return nullptr;
    return &kFormats[itemIndex];
}

TJobList::TJobList(const TConfigInfo& config, QObject* messageReceiver, QObject* parent)
    : QObject(parent),
      config_(config),
      link_(std::make_shared<JobWorkerLink>(this, messageReceiver ? messageReceiver : this)) {
    // The link is detached as soon as the receiver is destroyed; the lambda holds its own copy of
    // the link pointer.
    if (messageReceiver && messageReceiver != this)
        connect(
            messageReceiver, &QObject::destroyed, this, [link = link_] { link->Detach(); }, Qt::DirectConnection);
}

TJobList::~TJobList() {
    link_->Detach();
    StopTransfers();
}

void TJobList::StopTransfers() {
    // Each running transfer is stopped with the stop mark and terminated, so none of its remaining
    // steps reach a job.
    for (auto& job : jobs_)
        if (job && job->Transfer) {
            job->Transfer->AbortRequest(true);
            job->Transfer->Terminate();
        }
}

bool TJobList::event(QEvent* e) {
    if (auto* message = dynamic_cast<WindowMessage*>(e)) {
        if (message->Msg() == WM_TRANSFER_DONE)
            OnTransferDone(message->WParam);
        else if (message->Msg() == WM_ADDRESS_DONE)
            OnAddressDone(message->WParam, message->LParam);
        else
            return QObject::event(e);
        return true;
    }
    return QObject::event(e);
}

TJob* TJobList::JobAt(intptr_t slot) const {
    // wParam comes from a worker, so an index outside the vector gives no job.
    if (slot < 0 || slot >= static_cast<intptr_t>(jobs_.size())) return nullptr;
    return jobs_[static_cast<size_t>(slot)].get();
}

bool TJobList::RowHasJob(uint64_t sourceRow) const {
    for (const auto& job : jobs_)
        if (job && job->SourceRow == sourceRow) return true;
    return false;
}

TJob& TJobList::NewJob(const TSongRow& entry, uint64_t sourceRow) {
    size_t slot = 0;
    while (slot < jobs_.size() && jobs_[slot]) ++slot;
    if (slot == jobs_.size()) jobs_.emplace_back();
    jobs_[slot] = std::make_unique<TJob>(*this);
    TJob& job = *jobs_[slot];
    job.Entry = entry;
    job.SourceRow = sourceRow;
    job.Config = config_;
    job.Slot = static_cast<int32_t>(slot);
    // Serials only grow during the run, so a reused slot always gets a new one.
    job.Serial = nextSerial_++;
    return job;
}

TJob* TJobList::AddJob(const TSongRow& entry, uint64_t sourceRow, bool fromSearch, int formatItem,
                       std::string& refusal) {
    if (!entry) return nullptr;
    if (fromSearch) {
        // A search job needs exactly one non-empty address.
        if (entry->Addresses.size() != 1 || entry->Addresses.front().empty()) {
            refusal = "未找到引用地址，任务添加失败。";
            return nullptr;
        }
    }
    const JobFormat* format = FormatOfItem(formatItem);
    if (format) entry->Type = format->songType;
    // A chart job's addresses come from its lookup, so any old ones are dropped.
    if (!fromSearch) entry->Addresses.clear();
    entry->Log.clear();

    TJob& job = NewJob(entry, sourceRow);
    job.FromSearch = fromSearch;
    job.Row.Text = NewRowTexts(*entry, format ? format->text : "");
    job.Row.Shown = true;
    rows_.AddRow(job);
    if (fromSearch) {
        // A search job takes a place even past MaxJob. Example: with MaxJob 2 and 2 running, the
        // count becomes 3.
        TakePlace(job, true);
        job.StartDownload();
    } else {
        StartAddressLookup(job);
    }
    return &job;
}

void TJobList::StartAddressLookup(TJob& job) {
    job.Resolving = true;
    job.ResolveDone = false;
    (new TGetAddressThread(job.Entry, job.Slot, job.Serial, link_))->Start();
}

void TJobList::RestartJob(TJob& job) {
    // Only an ended job that was not deleted and still has its row is restarted.
    if (job.State != jsEnded || job.DeleteRequested || !job.Row.Shown) return;
    job.Config = config_;  // settings changed since (a save folder put right) count, as for a new job
    job.Entry->LocalPath.clear();
    job.Entry->FileSize = 0;
    job.WroteSongFile = false;
    job.PausedFromQueue = false;
    job.AddressIndex = 0;
    job.AttemptNo = 0;
    const auto fresh = NewRowTexts(*job.Entry, job.Row.Text[jcType]);
    // Size through file are reset; title, singer and type stay.
    for (int column = jcSize; column < jcColumnCount; ++column)
        job.SetRowText(column, fresh[static_cast<size_t>(column)]);
    job.AddLog("任务重新开始", jiInfo);
    job.State = jsRunning;
    // A chart job looks its addresses up again; a search job keeps its one address.
    if (!job.FromSearch) {
        job.Entry->Addresses.clear();
        StartAddressLookup(job);
    } else if (TakePlace(job)) {
        job.StartDownload();
    } else {
        job.AddLog("达到最大任务数，等待执行。", jiQueued);
        job.State = jsWaiting;
    }
}

void TJobList::StartWaitingJobs(TJob& ending) {
    GivePlace(ending);
    FillFreePlaces();
}

void TJobList::FillFreePlaces() {
    // Slots are served in order until the count reaches MaxJob. Example: MaxJob 3, 2 running and
    // waiting jobs in slots 4 and 7: only slot 4 starts.
    for (size_t slot = 0; slot < jobs_.size() && RunningJobs < config_.MaxJob; ++slot) {
        TJob* job = jobs_[slot].get();
        if (!job || job->State != jsWaiting) continue;
        TakePlace(*job);
        job->StartDownload();
    }
}

void TJobList::OnTransferDone(intptr_t slot) {
    TJob* job = JobAt(slot);
    // Only the message of the job's current transfer counts; a late one of a transfer the job has
    // already let go (stall, delete and a new job in the slot) is ignored.
    if (!job || !job->Transfer || !job->Transfer->ClosingStepDone) return;
    job->TransferEnded();
}

void TJobList::OnAddressDone(intptr_t slot, intptr_t failed) {
    TJob* job = JobAt(slot);
    // ResolveDone is set only by the lookup step of this job's own serial, so a lookup of an
    // earlier job in the slot cannot pass.
    if (!job || !job->Resolving || !job->ResolveDone) return;
    job->Resolving = false;
    if (failed) {
        job->State = jsFailed;
        job->Finish();
    } else if (TakePlace(*job)) {
        job->StartDownload();
    } else {
        job->AddLog("达到最大任务数，等待执行。", jiQueued);
        job->State = jsWaiting;
    }
}

bool TJobList::TakePlace(TJob& job, bool always) {
    if (!always && RunningJobs >= config_.MaxJob) return false;
    ++RunningJobs;
    job.HoldsPlace = true;
    emit runningJobsChanged(RunningJobs);
    return true;
}

void TJobList::GivePlace(TJob& job) {
    // Calling it again for the same job changes nothing.
    if (!job.HoldsPlace) return;
    --RunningJobs;
    job.HoldsPlace = false;
    emit runningJobsChanged(RunningJobs);
}

void TJobList::SongArrived(const TJob& job) {
    const QString path = QString::fromStdString(job.Entry->LocalPath);
    emit songArrived(path);
    if (job.Config.AutoPlay) emit arrivedSongToPlay(path);
}

void TJobList::DeleteJob(TJob& job) {
    job.DeleteRequested = true;
    job.Finish();
}

void TJobList::NotifyRowChanged(const TJob& job) {
    if (job.Row.Shown) rows_.RowChanged(job);
}

void TJobList::NotifyLogLine(const TJob& job) {
    if (job.Row.Shown) rows_.AnnounceLogLine(job);
}

void TJobList::RemoveRow(TJob& job) {
    if (!job.Row.Shown) return;
    job.Row.Shown = false;
    rows_.RemoveRow(job);
}

std::unique_ptr<TJob> TJobList::ReleaseSlot(int slot) {
    if (slot < 0 || slot >= static_cast<int>(jobs_.size())) return nullptr;
    // Moves the job out and leaves the slot empty for NewJob; the caller now owns it.
    return std::move(jobs_[static_cast<size_t>(slot)]);
}

std::vector<StoredJob> TJobList::JobsToKeep() const {
    std::vector<StoredJob> kept;
    // Jobs are kept in row order.
    for (int row = 0; row < rows_.rowCount(); ++row) {
        const TJob* job = rows_.JobAt(row);
        if (!job || job->DeleteRequested ||
            (job->State != jsWaiting && job->State != jsRunning && job->State != jsPaused))
            continue;
        const TSongSearchInfo& entry = *job->Entry;
        StoredJob stored;
        // Only the fields listed are copied; the log is not kept.
        stored.entry = std::make_shared<TSongSearchInfo>();
        stored.entry->Title = entry.Title;
        stored.entry->Singer = entry.Singer;
        stored.entry->Type = entry.Type;
        stored.entry->SearchUrl = entry.SearchUrl;
        stored.entry->Addresses = entry.Addresses;
        stored.entry->LocalPath = entry.LocalPath;
        stored.entry->FileSize = entry.FileSize;
        stored.typeText = job->Row.Text[jcType];
        stored.fromSearch = job->FromSearch;
        stored.paused = job->State == jsPaused;
        // A running transfer's address is saved; a job without a transfer keeps the address it was
        // restored with (0 for a new job).
        stored.addressIndex = job->Transfer ? job->AddressIndex : job->ResumeAddressIndex;
        stored.partPath = job->PartPath;
        kept.push_back(std::move(stored));
    }
    return kept;
}

void TJobList::RestoreJobs(const std::vector<StoredJob>& stored) {
    for (const StoredJob& kept : stored) {
        TJob& job = NewJob(kept.entry, 0);  // from no list row
        job.FromSearch = kept.fromSearch;
        job.Row.Text = NewRowTexts(*kept.entry, kept.typeText);
        job.Row.Shown = true;
        rows_.AddRow(job);
        // Without addresses, the job looks them up again and keeps State jsRunning.
        if (kept.entry->Addresses.empty()) {
            job.AddLog("恢复上次退出时的任务", jiInfo);
            StartAddressLookup(job);
            continue;
        }
        job.PartPath = kept.partPath;
        job.ResumeAddressIndex = kept.addressIndex;
        job.State = kept.paused ? jsPaused : jsWaiting;
        // A restored paused job has no transfer, so starting it must queue it rather than mark it
        // running.
        job.PausedFromQueue = kept.paused;  // starting it puts it in the queue
        job.AddLog(kept.paused ? "恢复上次退出时的任务（已暂停）" : "恢复上次退出时的任务，等待执行。",
                   kept.paused ? jiPaused : jiQueued);
    }
    FillFreePlaces();
}
