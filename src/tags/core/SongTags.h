#pragma once
// The title, artist and album a downloaded song should carry: an MP3 gets ID3v2 frames (TIT2,
// TPE1, TALB), a WMA its ASF attributes (Title, Author, WM/AlbumTitle). Only what is missing is
// added; every tag and frame the song had stays as it was. Empty values add nothing.
#include <optional>
#include <string>

#include "tags/core/SongFormat.h"

struct SongTagValues {
    std::string Title;
    std::string Artist;
    std::string Album;
};

// Empty text on success (also when nothing was missing: the song is then not rewritten), else the
// reason (CheckSongHead's, TagLib's, RewriteSong's), and the song is byte for byte as it was. A
// worker's job: it parses the song and copies it when something is missing.
std::string AddMissingSongTags(const std::string& path, SongFormat format, const SongTagValues& values);
// The title, artist and album a song carries (empty where it has none); nothing for a file that
// is not an MP3 or WMA or that CheckSongHead refuses. A worker's job: it parses the song's tags.
std::optional<SongTagValues> ReadSongTags(const std::string& path);
