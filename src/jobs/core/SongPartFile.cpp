#include "jobs/core/SongPartFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "jobs/core/TransferTarget.h"
#include "service/LeftoverFiles.h"

namespace {

// Enough for any real folder; a longer run of taken names means something else is wrong.
constexpr int kMaxNumberedNames = 9999;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// The mode a plain new file gets. Read once while the program starts, before any worker runs,
// since reading the umask means setting it.
const mode_t kNewFileMode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}();

// Moves `from` to `to` unless `to` exists in any form; 0 or the errno. A file system without the
// no-replace rename (NFS) gets a hard link, which fails the same way on a taken name; one without
// hard links (FAT) has the rename.
int ClaimName(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

// Every part file that exists, so the program's end can remove those its transfers leave behind
// (it does not wait for them; one a worker makes in the last moment goes at the next start), and
// those jobs keep for the next start, which no one removes.
struct LivePartFiles {
    std::mutex mutex;
    std::set<std::string> paths;
    std::set<std::string> kept;
};

LivePartFiles& Live() {
    static LivePartFiles live;
    return live;
}

void Register(const std::string& path) {
    LivePartFiles& live = Live();
    std::lock_guard lock(live.mutex);
    live.paths.insert(path);
    live.kept.erase(path);
}

void Unregister(const std::string& path) {
    LivePartFiles& live = Live();
    std::lock_guard lock(live.mutex);
    live.paths.erase(path);
}

// Forgets the part file and removes it, unless it is kept for the next start.
void UnregisterAndRemove(const std::string& path) {
    LivePartFiles& live = Live();
    std::lock_guard lock(live.mutex);
    live.paths.erase(path);
    if (!live.kept.count(path)) ::unlink(path.c_str());
}

}  // namespace

SongPartFile::~SongPartFile() {
    Discard();
}

void SongPartFile::RemoveAllAtExit() {
    LivePartFiles& live = Live();
    std::lock_guard lock(live.mutex);
    for (const std::string& path : live.paths)
        if (!live.kept.count(path)) ::unlink(path.c_str());
    live.paths.clear();
}

void SongPartFile::KeepForNextStart(const std::string& partPath) {
    LivePartFiles& live = Live();
    std::lock_guard lock(live.mutex);
    live.kept.insert(partPath);
}

void SongPartFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!partPath_.empty()) UnregisterAndRemove(partPath_);
    partPath_.clear();
}

std::string SongPartFile::CannotWrite(int error) const {
    return "Cannot write file \"" + target_ + "\". " + std::strerror(error);
}

std::string SongPartFile::Create(const std::string& target) {
    Discard();
    target_ = target;
    std::string path = FolderOf(target) + std::string(kPartFileTemplate);
    fd_ = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd_ < 0) return "Cannot create file \"" + target + "\". " + std::strerror(errno);
    Register(path);
    partPath_ = path;
    return {};
}

std::string SongPartFile::Reopen(const std::string& target, const std::string& partPath, long long* size) {
    Discard();
    target_ = target;
    fd_ = ::open(partPath.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return "Cannot open file \"" + partPath + "\". " + std::strerror(errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd_);
        fd_ = -1;
        return "Cannot open file \"" + partPath + "\". " + std::strerror(EPERM);
    }
    Register(partPath);
    partPath_ = partPath;
    *size = st.st_size;
    return {};
}

std::string SongPartFile::Truncate() {
    if (::ftruncate(fd_, 0) == 0) return {};
    const int error = errno;
    Discard();
    return CannotWrite(error);
}

std::string SongPartFile::Append(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            Discard();
            return CannotWrite(error);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return {};
}

std::string SongPartFile::Finish() {
    int error = 0;
    if (::fchmod(fd_, kNewFileMode) != 0) error = errno;
    if (::close(fd_) != 0 && !error) error = errno;
    fd_ = -1;
    if (!error) return {};
    Discard();
    return CannotWrite(error);
}

std::string SongPartFile::Publish(std::string* savedAs) {
    int error = EEXIST;
    for (int number = 1; number <= kMaxNumberedNames && error == EEXIST; ++number) {
        const std::string name = number == 1 ? target_ : NumberedFileName(target_, number);
        error = ClaimName(partPath_, name);
        if (error == 0) {
            Unregister(partPath_);
            partPath_.clear();
            *savedAs = name;
            return {};
        }
    }
    Discard();
    return CannotWrite(error);
}
