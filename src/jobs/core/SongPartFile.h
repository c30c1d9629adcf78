#pragma once
// The file a song body streams into while it arrives: a hidden ".vorlo-part-XXXXXX" file in the
// target's folder (start-up clean-up finds leftovers by that prefix). Only a finished
// part file gets a real name, and never one that is taken: the target's own name when free, else
// "name (2).ext", "name (3).ext", ..., each claimed by an operation that fails rather than replace
// anything. A part file that never gets its name is removed when the object goes, unless it was
// kept for the next start (KeepForNextStart), where a transfer continues it (Reopen).
#include <cstddef>
#include <string>

class SongPartFile {
public:
    SongPartFile() = default;
    ~SongPartFile();
    SongPartFile(const SongPartFile&) = delete;
    SongPartFile& operator=(const SongPartFile&) = delete;

    // Each returns an empty text on success, else one that names the target and gives the
    // system's reason ("Cannot create file ..." / "Cannot write file ...").
    std::string Create(const std::string& target);
    // Continues an earlier run's part file for `target`: only a regular file of this user, not
    // through a symlink, opened for appending; *size receives its length.
    std::string Reopen(const std::string& target, const std::string& partPath, long long* size);
    // Empties the part file: its bytes are not the song's start after all.
    std::string Truncate();
    std::string Append(const char* data, size_t size);
    // Closes the part file; it waits for its name. No flush to disk per song (no downloader pays
    // that); the rename still never shows a partial file under a song's name.
    std::string Finish();
    // The finished part file, for work on its bytes before it gets its name (empty once published
    // or removed). Replacing it whole by a file of the same path is allowed.
    const std::string& PartPath() const { return partPath_; }
    // Gives the finished part file the first free name; *savedAs receives it.
    std::string Publish(std::string* savedAs);

    // Removes the part file unless it got its name (also done when the object goes).
    void Discard();
    // The part file while it exists, else empty.
    const std::string& Path() const { return partPath_; }

    // A part file a job kept for the next start is left in place by Discard and RemoveAllAtExit,
    // until a transfer reopens it. Thread-safe.
    static void KeepForNextStart(const std::string& partPath);

    // The program's end, which does not wait for its transfers: every part file that exists and
    // is not kept is removed. Thread-safe.
    static void RemoveAllAtExit();

private:
    std::string CannotWrite(int error) const;

    std::string target_;
    std::string partPath_;  // empty once published or removed
    int fd_ = -1;
};
