#include "service/LeftoverFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"

namespace {

bool IsPartFileName(std::string_view name) {
    const std::string_view prefix = kPartFileTemplate.substr(0, kPartFileTemplate.find('X'));
    if (name.size() != kPartFileTemplate.size() || name.substr(0, prefix.size()) != prefix) return false;
    for (char c : name.substr(prefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

bool IsLeftoverFileName(std::string_view name) {
    return IsPartFileName(name) || IsAtomicWriteTemporaryName(name);
}

void RemoveLeftoversIn(const std::string& folder) {
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsLeftoverFileName(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);  // closes dirFd too
}

}  // namespace

void RemoveLeftoverFiles(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) RemoveLeftoversIn(folder);
}
