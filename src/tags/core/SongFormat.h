#pragma once
// Which tag family a song file takes, by its name, and the bound on the tag data a song may hold
// before any of it is read: a tag that claims more than real tags ever hold (some text and a
// picture) is refused, so a hostile or broken file cannot make a tag read take unbounded memory.
#include <cstdint>
#include <optional>
#include <string>

enum class SongFormat { Mp3, Wma };

inline constexpr uint64_t kMaxTagBytes = uint64_t(16) << 20;

// ".mp3" and ".wma" in any case; other names take no tags.
std::optional<SongFormat> SongFormatOfName(const std::string& fileName);

// Empty when the song's tag area (the ID3v2 tag at its start, the ASF header) claims at most
// kMaxTagBytes or is absent; else the reason. Reads the first bytes only.
std::string CheckTagSize(const std::string& path, SongFormat format);
