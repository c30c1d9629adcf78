#pragma once
// What a worker of the job list keeps: a way back to the list for its synchronized steps (checked
// on the main thread at each step, so a list that is gone is never touched) and the receiver of its
// window messages (cleared under a lock before the receiver goes, so nothing is posted to a freed
// object). Workers hold this by shared ownership and nothing else of the main thread's.
#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <mutex>

class TJobList;

class JobWorkerLink {
public:
    JobWorkerLink(TJobList* list, QObject* receiver) : list_(list), receiver_(receiver) {}

    // Main thread only: the list while it exists, else nullptr.
    TJobList* List() const { return list_; }
    // Any thread. Does nothing once the receiver is gone.
    void Post(int msg, intptr_t wParam, intptr_t lParam);
    // Main thread: the list is going; no more steps, no more posts.
    void Detach();

private:
    TJobList* list_;
    std::mutex mutex_;
    QObject* receiver_;
};

// Counts the job workers (resolvers and transfers) that have not ended yet, so tests and the
// benchmark can let every worker finish before the process ends.
class JobWorkerCount {
public:
    JobWorkerCount() { ++live_; }
    ~JobWorkerCount() { --live_; }
    JobWorkerCount(const JobWorkerCount&) = delete;
    JobWorkerCount& operator=(const JobWorkerCount&) = delete;
    static int Live() { return live_; }

private:
    static inline std::atomic<int> live_{0};
};
