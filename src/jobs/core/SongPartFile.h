#pragma once
// The file a song body streams into while it arrives: a hidden ".vorlo-part-XXXXXX" file in the
// target's folder (start-up clean-up finds leftovers by that prefix). Only a finished
// part file gets a real name, and never one that is taken: the target's own name when free, else
// "name (2).ext", "name (3).ext", ..., each claimed by an operation that fails rather than replace
// anything. A part file that never gets its name is removed when the object goes.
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

    // The program's end, which does not wait for its transfers: every part file that exists is
    // removed. Thread-safe.
    static void RemoveAllAtExit();

private:
    std::string CannotWrite(int error) const;

    std::string target_;
    std::string partPath_;  // empty once published or removed
    int fd_ = -1;
};
