#pragma once
// Lyrics inside an MP3's ID3v2 tag: USLT (the plain text) and SYLT (each line with its time in
// milliseconds, content type lyrics, UTF-8 text). This program writes both with the language "XXX"
// (unknown) and its own description, and replaces only frames of that language and description;
// every other frame stays. Reading takes the program's own SYLT frame, else the first SYLT of
// lyrics timed in milliseconds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TimedLyric {
    uint32_t Ms = 0;
    std::string Text;
    bool operator==(const TimedLyric&) const = default;
};

// Empty text on success, else the reason, and the song is byte for byte as it was (see
// RewriteSong). A worker's job: it copies and parses the song.
std::string EmbedLyrics(const std::string& path, const std::vector<TimedLyric>& lines);

// The song's timed lyrics, or nullopt when it has none or CheckSongHead refuses it. Reads the tag
// only (at most kMaxTagBytes); fast enough for a worker that is about to search the web.
std::optional<std::vector<TimedLyric>> ReadEmbeddedLyrics(const std::string& path);
