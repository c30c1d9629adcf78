/*
 * Takes a per-user exclusive flock on a lock file and keeps its descriptor open until the object
 * is destroyed; AdmitThisCopy adds the message for a refused copy.
 */
#include "app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <QString>

#include "widgets/Dialogs.h"

std::string InstanceLock::LockPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::string(runtime) + "/Quelmo_ONLY_ONE.lock";
    return "/tmp/Quelmo_ONLY_ONE-" + std::to_string(getuid()) + ".lock";
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) close(fd_);
}

bool InstanceLock::Acquire() {
    if (fd_ >= 0) return true;
    // O_NOFOLLOW: a link planted under the name cannot make us create or lock another file.
    int fd = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true;
    int rc;
    do {
        // LOCK_NB makes a lock held elsewhere fail at once instead of waiting; only an
        // interruption by a signal is retried.
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        close(fd);
        return false;
    }
    // The descriptor stays open, so the lock stays held, until the destructor closes it; O_CLOEXEC
    // keeps child processes from inheriting it.
    fd_ = fd;
    return true;
}

bool AdmitThisCopy(InstanceLock& lock) {
    if (lock.Acquire()) return true;
    Dialogs::ShowMessage(nullptr, QStringLiteral("Vorlo音乐批量下载已经在运行中。"));
    return false;
}
