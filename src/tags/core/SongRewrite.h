#pragma once
// Changing a song's tags without ever leaving it half-written: the song is copied to a new file
// beside it (the atomic writer's temporary name, so start-up clean-up finds one a crash leaves),
// the copy is edited, flushed and renamed over the song only when the edit succeeded. A symlink,
// anything but a regular file, and a song the user made read-only are left alone.
#include <functional>
#include <string>

// What an edit of the copy did: an error text (the song stays as it was), else whether it changed
// anything (an unchanged copy is dropped and the song keeps its file).
struct SongEdit {
    bool changed = false;
    std::string error;
};

// Empty text on success, changed or not; else the reason, and the song is byte for byte as it was.
// Runs on a worker: it copies the whole song.
std::string RewriteSong(const std::string& path, const std::function<SongEdit(const std::string& copyPath)>& edit);
