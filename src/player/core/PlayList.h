#pragma once
// The play list's rows as values: one row per song file with the file name, the type text,
// "nn:ss / nn:ss" while the row plays, the associated lyrics file and the folder (ending in "/").
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace PlayColumn {
constexpr int Name = 0, Type = 1, Time = 2, Lyrics = 3, Folder = 4, Count = 5;
}

struct PlayListRow {
    QString name, type, time, lyrics, folder;
    std::string FilePath() const { return (folder + name).toStdString(); }
};

// "MP3", "RM", "WMA" or "Flash" for a file name whose extension (from its last ".") is one of
// .mp3, .rm, .wma, .swf in any letter case; empty for any other name.
QString PlayTypeText(const QString& fileName);
bool IsFlashFile(const QString& fileName);

// Minutes and seconds, two digits each, whole hours dropped, seconds truncated: 65 s -> "01:05".
QString FormatPlayTime(int64_t ms);

// Deletes a row's song file for good; a folder at that path is left alone. False when nothing went.
bool DeleteSongFile(const std::string& path);

// A row for every song file directly in saveDir, in the order the file system gives them, with
// the lyrics file associated with it in saveDir's "LrcAss.ini". A missing folder gives none.
std::vector<PlayListRow> ScanSaveFolder(const std::string& saveDir);
