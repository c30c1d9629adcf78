#pragma once
// The play list lv_list: one row per song file. Column 0 is the file name, then the type text,
// "nn:ss / nn:ss" while the row plays, the associated lyrics file and the folder (ending in "/").
#include <QString>
#include <cstdint>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace PlayColumn {
constexpr int Name = 0, Type = 1, Time = 2, Lyrics = 3, Folder = 4;
}

// "MP3", "RM", "WMA" or "Flash" for a file name whose extension (from its last ".") is one of
// .mp3, .rm, .wma, .swf in any letter case; empty for any other name.
QString PlayTypeText(const QString& fileName);
bool IsFlashFile(const QString& fileName);

// Minutes and seconds, two digits each, whole hours dropped, seconds truncated: 65 s -> "01:05".
QString FormatPlayTime(int64_t ms);

// Folder + file name of a row.
std::string RowFilePath(const QTreeWidgetItem* row);
// Deletes a row's song file for good; a folder at that path is left alone. False when nothing went.
bool DeleteSongFile(const std::string& path);

// Appends a row for every song file directly in saveDir, in the order the file system gives them,
// with the lyrics file associated with it in saveDir's "LrcAss.ini". A missing folder adds nothing.
void ScanPlayList(QTreeWidget* lv_list, const std::string& saveDir);
