#include "tags/core/SongRewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/AtomicFile.h"

namespace {

std::string Reason(const char* what, int error) {
    return std::string(what) + "（" + std::strerror(error) + "）";
}

// 0 or the errno of the failing read or write.
int CopyAll(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return errno;
            done += w;
        }
    }
}

// The copy's bytes reach the disk before its rename, so a crash shows the old song or the new one.
int FlushToDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// The copy of the song beside it, with the song's permissions; empty text or the reason.
std::string CopySong(const std::string& path, mode_t mode, std::string& copyPath) {
    const int in = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return Reason("无法读取歌曲文件", errno);
    const int out = CreateTemporaryBeside(path, copyPath, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return Reason("无法创建临时文件", error);
    }
    int error = CopyAll(in, out);
    if (!error && ::fchmod(out, mode & 07777) != 0) error = errno;
    ::close(in);
    if (::close(out) != 0 && !error) error = errno;
    if (!error) return {};
    ::unlink(copyPath.c_str());
    return Reason("无法复制歌曲文件", error);
}

}  // namespace

std::string RewriteSong(const std::string& path, const std::function<SongEdit(const std::string& copyPath)>& edit) {
    struct stat song {};
    if (::lstat(path.c_str(), &song) != 0) return Reason("无法打开歌曲文件", errno);
    if (S_ISLNK(song.st_mode)) return "歌曲文件是符号链接，未改动";
    if (!S_ISREG(song.st_mode)) return "不是普通文件，未改动";
    // The rename would go through a read-only song as if it were not there.
    if (::access(path.c_str(), W_OK) != 0 || (song.st_mode & 0222) == 0) return "歌曲文件只读，未改动";

    std::string copyPath;
    if (std::string error = CopySong(path, song.st_mode, copyPath); !error.empty()) return error;
    SongEdit result;
    try {
        result = edit(copyPath);
    } catch (const std::exception& e) {
        result = {false, e.what()};
    }
    if (result.error.empty() && result.changed) {
        if (const int error = FlushToDisk(copyPath))
            result.error = Reason("无法写入临时文件", error);
        else if (::rename(copyPath.c_str(), path.c_str()) != 0)
            result.error = Reason("无法替换歌曲文件", errno);
        else
            return {};
    }
    ::unlink(copyPath.c_str());
    return result.error;
}
