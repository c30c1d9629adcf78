#pragma once
// A worker: Execute runs on a thread of its own while it lasts (threads are reused, not made per
// worker), Synchronize runs a step on the main thread and waits for it, Terminate sets a flag
// Execute checks. With FreeOnTerminate the object deletes itself after Execute. Nothing ever joins
// a running worker from the main thread.
#include <atomic>
#include <functional>

class TThread {
public:
    TThread();
    virtual ~TThread();
    void Start();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    bool FreeOnTerminate = false;
    bool Finished() const { return finished_; }

protected:
    virtual void Execute() = 0;
    // Blocking queued call on the main thread (a direct call when already there). Returns false
    // without running fn when there is no application or it is shutting down. An exception fn
    // throws on the main thread is thrown again here.
    bool Synchronize(const std::function<void()>& fn);

private:
    void Run();
    std::atomic<bool> started_{false};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
};
