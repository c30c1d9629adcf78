#pragma once
// One running copy per user: an exclusive flock on a file named after "Quelmo_ONLY_ONE" in the
// user's runtime folder ($XDG_RUNTIME_DIR, else /tmp with the user id in the name). The lock is
// held for the whole run and dropped by the kernel when the process ends, however it ends.
#include <string>

class InstanceLock {
public:
    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();
    // True when this process now holds the lock; false when another copy holds it. A lock file
    // that cannot be opened at all admits the copy, as no other copy can hold it either.
    bool Acquire();
    static std::string LockPath();

private:
    int fd_ = -1;
};

// The program entry's first step: false (after the message "…已经在运行中。") when another copy runs.
bool AdmitThisCopy(InstanceLock& lock);
