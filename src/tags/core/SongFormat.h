#pragma once
// Which tag family a song file takes, by its name, and a look at a song's first bytes before any
// tag library reads it: a file that does not start like a song of its format (a page saved under a
// song's name) is refused at once, however large, and so is a tag that claims more than real tags
// ever hold (some text and a picture), so a hostile or broken file cannot make a tag read take
// unbounded memory or time.
#include <cstdint>
#include <optional>
#include <string>

enum class SongFormat { Mp3, Wma };

inline constexpr uint64_t kMaxTagBytes = uint64_t(16) << 20;

// ".mp3" and ".wma" in any case; other names take no tags.
std::optional<SongFormat> SongFormatOfName(const std::string& fileName);

// Empty when the file starts like a song of the format (MP3: an ID3v2 tag or none, then an MPEG
// frame header within 64 KB; WMA: the ASF header object) and its tag area (the ID3v2 tag, the ASF
// header) claims at most kMaxTagBytes; else the reason. Reads at most the first 64 KB past the tag.
std::string CheckSongHead(const std::string& path, SongFormat format);
