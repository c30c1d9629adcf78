/*
 * POSIX file helpers. WriteFileAtomically writes the bytes to a newly created temporary in the
 * target's folder, syncs and closes it, then renames it over the target, so the target holds
 * either the old or the new content whole. CreateTemporaryBeside and TemporaryNameFor pick that
 * temporary name, and IsAtomicWriteTemporaryName recognizes names of that form. ReadWholeFile
 * reads a regular file up to a size cap and tells a missing file apart from other failures.
 */
#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// write may take fewer bytes than asked, so the rest is resubmitted. An interrupted call is
// retried.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A name beside the target that no other writer (thread or process) picks at the same time.
std::string TemporaryNameFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // For example, "cfg/a.ini" in process 42 with counter 0 gives "cfg/.a.ini.tmp42-0".
    return folder + "." + name + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

bool IsAtomicWriteTemporaryName(std::string_view name) {
    if (name.size() < 2 || name.front() != '.') return false;
    const size_t tmp = name.rfind(".tmp");
    if (tmp == std::string_view::npos || tmp < 2) return false;  // ".NAME" before it, NAME not empty
    const std::string_view number = name.substr(tmp + 4);
    const size_t dash = number.find('-');
    // ".a.ini.tmp42-0" passes. ".a.ini.tmp42" fails because no dash follows the pid.
    return dash != std::string_view::npos && AllDigits(number.substr(0, dash)) && AllDigits(number.substr(dash + 1));
}

int CreateTemporaryBeside(const std::string& path, std::string& temp, unsigned mode) {
    int fd = -1;
    // O_EXCL only opens a new file. A name that already exists moves on to the next name, up to
    // ten tries, and any other error gives -1 at once.
    for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
        temp = TemporaryNameFor(path);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0 && errno != EEXIST) return -1;
    }
    return fd;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, FileAccess access) {
    // The rename would go through a read-only file as if it were not there.
    struct stat target {};
    // An existing target without write access or write bits fails here, before any temporary is
    // made.
    if (::stat(path.c_str(), &target) == 0 && (::access(path.c_str(), W_OK) != 0 || (target.st_mode & 0222) == 0))
        return false;
    std::string temp;
    // OwnerOnly creates the file with 0600, otherwise 0666. The process umask still applies to
    // this mode.
    const int fd = CreateTemporaryBeside(path, temp, access == FileAccess::OwnerOnly ? 0600 : 0666);
    if (fd < 0) return false;

    struct stat existing {};
    if (access == FileAccess::Keep && ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);  // keep the permissions the user gave the file

    // The fsync comes before the rename, so the data is on disk before the target name points to
    // it.
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // close runs even after a failed write, so the descriptor is always released. A failed close
    // also fails the write.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    // On any failure the temporary is removed and the target is left as it was.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, bool* missing, size_t maxBytes) {
    if (missing) *missing = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file or folder sets *missing. A denied open, for example, returns false
        // with *missing left false.
        if (missing) *missing = errno == ENOENT || errno == ENOTDIR;
        return false;
    }
    struct stat st {};
    // Non-regular files and files over maxBytes are rejected before any read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return false;
    }
    std::string data;
    data.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        if (static_cast<size_t>(n) > maxBytes - data.size()) {  // it grew while being read
            ::close(fd);
            return false;
        }
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    // bytes changes only on success. Every failure leaves the caller's string as it was.
    bytes = std::move(data);
    return true;
}
