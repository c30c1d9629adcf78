#pragma once
// Replacing a file whole: the bytes go to a temporary file in the same folder, which is flushed to
// disk and renamed over the target, so a crash or a full disk never leaves a truncated file.
#include <cstdint>
#include <string>
#include <string_view>

// Who may read the new file. Keep: the permissions of the file it replaces (a new file: 0666 less
// the umask). OwnerOnly: 0600, from the moment the first byte is written.
enum class FileAccess { Keep, OwnerOnly };

// False when any step fails; the target is then unchanged and no temporary file is left.
// A symlink at `path` is replaced by the new file; the file it pointed at is never written.
// A file the user has made read-only (no write permission, or no write bit at all, which holds
// for root too) is not replaced.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, FileAccess access = FileAccess::Keep);

// Creates a new file (O_EXCL, write-only, `mode` less the umask) beside `path` under this writer's
// temporary name; its descriptor with `temp` set to its path, or -1 with errno set.
int CreateTemporaryBeside(const std::string& path, std::string& temp, unsigned mode);

// Whether a file name (no folder) has the form of this writer's temporary files, ".NAME.tmpPID-N":
// what a crash between the write and the rename leaves behind.
bool IsAtomicWriteTemporaryName(std::string_view name);

// The whole file. False when the path names no readable regular file (missing, a folder,
// no permission) or the file holds more than maxBytes (then nothing beyond maxBytes is read);
// `missing` tells whether it simply does not exist.
bool ReadWholeFile(const std::string& path, std::string& bytes, bool* missing = nullptr, size_t maxBytes = SIZE_MAX);
