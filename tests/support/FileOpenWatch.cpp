/*
 * One non-blocking inotify descriptor watches each given path for opens; Opened reads up to 4096
 * bytes of waiting events and is true when there were any.
 */
#include "support/FileOpenWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

FileOpenWatch::FileOpenWatch(const std::vector<std::string>& paths) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::string& path : paths) inotify_add_watch(fd_, path.c_str(), IN_OPEN);
}

FileOpenWatch::~FileOpenWatch() {
    ::close(fd_);
}

bool FileOpenWatch::Opened() const {
    alignas(inotify_event) char buf[4096];
    return ::read(fd_, buf, sizeof buf) > 0;
}
