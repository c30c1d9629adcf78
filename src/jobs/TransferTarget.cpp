/*
 * Picks the path a song file is saved under and writes the bytes there. ChooseTargetFile keeps an
 * earlier choice or builds a name in the save folder. WriteSongFile writes into a temporary file
 * that mkstemp makes in the target's folder, gives it the usual new-file mode and renames it over
 * the target.
 */
#include "jobs/TransferTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "service/WebHelpers.h"

namespace {

std::string CannotCreate(const std::string& path, int error)
{
    return "Cannot create file \"" + path + "\". " + std::strerror(error);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // A path without '/' gives "./", so the temporary file lands in the current folder; "a/b.mp3"
    // gives "a/".
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// The mode a plain new file gets. Read once while the program starts, before any worker runs,
// since reading the umask means setting it.
const mode_t kNewFileMode = [] {
    // umask(0) returns the old mask and the next line puts it back; with a mask of 022 the mode
    // comes out as 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}();

}  // namespace

TransferTarget ChooseTargetFile(const std::string& localPath, const std::string& url, const std::string& title,
                                int type, const TConfigInfo& config)
{
    if (!localPath.empty()) return {localPath, {}};
    // The text after the last '/' of the address, so "a/b/s.mp3" gives "s.mp3".
    std::string name = RegexFirstGroup(url, R"(([^\/]*$))");
    const std::string extension = SongTypeExtension(type);
    if (config.Auto_ReName && !extension.empty()) name = title + extension;
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    if (name.empty() || name == "." || name == "..")
        return {{}, "文件名无效（\"" + name + "\"），无法保存歌曲文件。"};
    return {AppendBackslash(config.SaveDir) + name, {}};
}

std::string WriteSongFile(const std::string& path, const std::string& body)
{
    std::string temp = FolderOf(path) + ".vorlo-part-XXXXXX";
    // mkstemp replaces the six X's in place and creates the file with mode 0600; the fchmod below
    // widens that to kNewFileMode.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return CannotCreate(path, errno);
    int error = 0;
    for (size_t done = 0; done < body.size() && !error;) {
        const ssize_t n = ::write(fd, body.data() + done, body.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes ends the loop and is reported as a full disk.
        if (n <= 0) error = n < 0 ? errno : ENOSPC;
        else done += static_cast<size_t>(n);
    }
    if (!error && ::fchmod(fd, kNewFileMode) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    // rename replaces the target in one step, so the target is either the old file or the whole
    // new one.
    if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temp.c_str());
        return "Cannot write file \"" + path + "\". " + std::strerror(error);
    }
    return {};
}
