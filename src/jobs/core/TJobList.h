#pragma once
// The job table `Jobs`, the count of running places `RunningJobs` and the scheduling between them.
// It needs no window: the rows live in the jobs themselves and Rows() shows them as an item model
// (lv_down in the program); finished songs and the running count go out as signals.
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "jobs/core/JobListModel.h"
#include "jobs/core/TJob.h"
#include "platform/WindowMessage.h"
#include "service/ConfigInfo.h"

constexpr int WM_TRANSFER_DONE = WM_USER + 101;  // WParam slot, LParam 0
constexpr int WM_ADDRESS_DONE = WM_USER + 102;   // WParam slot, LParam 0 succeeded, 1 failed

class JobWorkerLink;
struct StoredJob;

// The rg_type items, in their order: type text and SongType.
struct JobFormat {
    const char* text;
    int songType;
};
// The format of an rg_type item; nullptr for no item (-1) or an unknown one.
const JobFormat* FormatOfItem(int itemIndex);

class TJobList : public QObject {
    Q_OBJECT
public:
    // Window messages go to `messageReceiver` (the main window, whose handlers call OnTransferDone
    // and OnAddressDone); without one they come to this object, which handles them itself.
    // `config` is the settings record: MaxJob counts as it is now, a new job takes a copy of it.
    explicit TJobList(const TConfigInfo& config, QObject* messageReceiver = nullptr, QObject* parent = nullptr);
    ~TJobList() override;

    int32_t RunningJobs = 0;  // changed through TakePlace/GivePlace only, which announce it
    // The rows of the jobs still in the list, for a view.
    JobListModel* Rows() { return &rows_; }

    int SlotCount() const { return static_cast<int>(jobs_.size()); }
    TJob* JobAt(intptr_t slot) const;
    bool RowHasJob(uint64_t sourceRow) const;

    // Makes one job from one song row (see AddJob in the job creation): for a search row the one
    // reference address (already converted when it was a song page) and an immediate start; for a
    // chart row an address lookup. nullptr and the refusal text when no job is made.
    TJob* AddJob(const TSongRow& entry, uint64_t sourceRow, bool fromSearch, int formatItem, std::string& refusal);

    void StartWaitingJobs(TJob& ending);
    // Gives free running places to waiting jobs, lowest slot first.
    void FillFreePlaces();
    void OnTransferDone(intptr_t slot);
    void OnAddressDone(intptr_t slot, intptr_t failed);
    void DeleteJob(TJob& job);
    void StartAddressLookup(TJob& job);
    // Runs a failed job again as a new job of its row would run: a chart job looks its addresses
    // up again, a search job starts from its address when a place is free and waits otherwise.
    // Its log goes on; files of its earlier attempts and songs it did not write stay as they are.
    void RestartJob(TJob& job);

    // The jobs to keep for the next start: those waiting, running or paused, in the list's order.
    std::vector<StoredJob> JobsToKeep() const;
    // Brings jobs kept at the last end back, after the jobs there are, in their order: paused ones
    // paused, the others waiting for a place (the free places are filled at once); a chart job
    // caught before its addresses were known looks them up again.
    void RestoreJobs(const std::vector<StoredJob>& stored);
    // Every running transfer stops where it is and ends without a word to its job.
    void StopTransfers();

    // For the jobs themselves.
    void SongArrived(const TJob& job);
    void NotifyRowChanged(const TJob& job);
    void NotifyLogLine(const TJob& job);
    void RemoveRow(TJob& job);
    std::unique_ptr<TJob> ReleaseSlot(int slot);
    const std::shared_ptr<JobWorkerLink>& Link() const { return link_; }

signals:
    // A finished job's song file (its full path) for the play list.
    void songArrived(const QString& path);
    // With auto-play on, right after songArrived: the song to play unless something plays.
    void arrivedSongToPlay(const QString& path);
    void runningJobsChanged(int running);
    // A job ran to its end, with its song saved or not (not when it was deleted).
    void jobEnded(const QString& title, bool completed);

protected:
    bool event(QEvent* e) override;

private:
    TJob& NewJob(const TSongRow& entry, uint64_t sourceRow);
    // A running place for `job`, when one is free (or `always`, for a search job that starts at once).
    bool TakePlace(TJob& job, bool always = false);
    void GivePlace(TJob& job);
    const TConfigInfo& config_;
    JobListModel rows_;  // before the jobs: it outlives them
    std::vector<std::unique_ptr<TJob>> jobs_;
    std::shared_ptr<JobWorkerLink> link_;
    uint64_t nextSerial_ = 1;
};
