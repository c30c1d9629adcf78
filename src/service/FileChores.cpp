#include "service/WebHelpers.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The "attributes reset to normal" of the delete: the owner may write the path and, for a folder,
// everything below it, so nothing read-only stops the removal.
void MakeWritable(const fs::path& path, bool isFolder) {
    std::error_code ec;
    fs::permissions(path, isFolder ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add, ec);
    if (!isFolder) return;
    for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (fs::is_directory(st))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        else if (fs::is_regular_file(st))
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
    }
}

// The first "." of the whole path followed by exactly three characters up to the end.
bool EndsInThreeLetterExtensionAfterFirstDot(const std::string& path) {
    const size_t dot = path.find('.');
    return dot != std::string::npos && path.size() - dot - 1 == 3;
}

}  // namespace

std::string AppendBackslash(const std::string& path) {
    if (path.empty() || path.back() == '/') return path;
    return path + '/';
}

std::string GetTempFolder() {
    return AppendBackslash(QDir::tempPath().toStdString());
}

bool IsFileInUse(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return true;
    // Linux has no share modes; a lock another holder keeps on the file is the nearest thing.
    bool locked = false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) locked = true;
    if (!locked) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN);
        else
            locked = true;
    }
    ::close(fd);
    return locked;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

bool DeletePath(const std::string& path, bool toRecycleBin) {
    if (path.empty()) return false;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    if (ec || !fs::exists(st)) return false;
    if (!fs::is_symlink(st)) MakeWritable(path, fs::is_directory(st));  // never through a link
    if (IsFileInUse(path) && EndsInThreeLetterExtensionAfterFirstDot(path)) return false;
    if (toRecycleBin) return QFile::moveToTrash(QString::fromStdString(path));
    fs::remove_all(path, ec);
    return !ec;
}
