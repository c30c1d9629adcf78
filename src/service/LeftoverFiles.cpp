/*
 * Deletes leftover part files and atomic-write temporaries from a list of folders, sparing kept
 * files. Kept paths are first turned into device and inode pairs, so each folder scan compares
 * files by identity and not by how their paths are spelled.
 */
#include "service/LeftoverFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <utility>

#include "platform/AtomicFile.h"

namespace {

// A file by what it is, not by how a path spells it.
using FileIdentity = std::pair<dev_t, ino_t>;

// Paths that lstat cannot read are skipped; a kept symlink gives the link's own identity, not its
// target's.
std::set<FileIdentity> IdentitiesOf(const std::vector<std::string>& paths) {
    std::set<FileIdentity> identities;
    for (const std::string& path : paths) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) identities.insert({st.st_dev, st.st_ino});
    }
    return identities;
}

bool IsLeftoverFileName(std::string_view name) {
    return IsPartFileName(name) || IsAtomicWriteTemporaryName(name);
}

void RemoveLeftoversIn(const std::string& folder, const std::set<FileIdentity>& keep) {
    // An unopenable folder is skipped silently; the descriptor is then owned by the DIR stream.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        // "." and ".." fail both name tests, so they never reach the checks below.
        if (!IsLeftoverFileName(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // AT_SYMLINK_NOFOLLOW plus S_ISREG means a symlink is never removed, and the uid test
        // leaves other users' files in place.
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && !keep.count({st.st_dev, st.st_ino}))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);  // closes dirFd too
}

}  // namespace

bool IsPartFileName(std::string_view name) {
    // The prefix is the template up to its first 'X'. For example, ".vorlo-part-a1B2c3" has the
    // template's 18 characters and six alphanumerics, so it matches; ".vorlo-part-a1B2c" is one
    // short and is refused.
    const std::string_view prefix = kPartFileTemplate.substr(0, kPartFileTemplate.find('X'));
    if (name.size() != kPartFileTemplate.size() || name.substr(0, prefix.size()) != prefix) return false;
    for (char c : name.substr(prefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

void RemoveLeftoverFiles(const std::vector<std::string>& folders, const std::vector<std::string>& keep) {
    const std::set<FileIdentity> kept = IdentitiesOf(keep);
    for (const std::string& folder : folders) RemoveLeftoversIn(folder, kept);
}
