#pragma once
// Replacing a file whole: the bytes go to a temporary file in the same folder, which is flushed to
// disk and renamed over the target, so a crash or a full disk never leaves a truncated file.
#include <cstdint>
#include <string>
#include <string_view>

// False when any step fails; the target is then unchanged and no temporary file is left.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// The whole file. False when the path names no readable regular file (missing, a folder,
// no permission) or the file holds more than maxBytes (then nothing beyond maxBytes is read);
// `missing` tells whether it simply does not exist.
bool ReadWholeFile(const std::string& path, std::string& bytes, bool* missing = nullptr,
                   size_t maxBytes = SIZE_MAX);
