#pragma once
// Tells whether any of some files was opened (by this process or another) since the watch began,
// as inotify reports it; for tests that a component leaves a file alone.
#include <string>
#include <vector>

class FileOpenWatch {
public:
    explicit FileOpenWatch(const std::vector<std::string>& paths);
    ~FileOpenWatch();
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;

    bool Opened() const;

private:
    int fd_;
};
