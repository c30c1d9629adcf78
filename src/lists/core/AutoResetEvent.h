/*
 * A flag guarded by a mutex and a condition variable. Set wakes one waiter; Wait blocks until the
 * flag is set, then clears it.
 */
#pragma once
// An auto-reset event: Wait lets one waiter through and resets the event.
#include <condition_variable>
#include <mutex>

class AutoResetEvent {
public:
    explicit AutoResetEvent(bool signalled) : signalled_(signalled) {}
    void Set() {
        {
            std::lock_guard lock(m_);
            signalled_ = true;
        }
        cv_.notify_one();
    }
    void Reset() {
        std::lock_guard lock(m_);
        signalled_ = false;
    }
    void Wait() {
        std::unique_lock lock(m_);
        // The predicate covers spurious wakeups and a Set that came before Wait.
        cv_.wait(lock, [this] { return signalled_; });
        signalled_ = false;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool signalled_;
};
