/*
 * Builds and reads the play list's rows: recognises song files by extension, formats play times,
 * fills rows from a folder scan with their associated lyrics, and deletes song files without
 * touching folders.
 */
#include "player/PlayList.h"

#include <QDir>
#include <QTreeWidget>

#include <filesystem>

#include "platform/IniFile.h"
#include "player/LyricsLookup.h"
#include "service/WebHelpers.h"

// From the last dot: "a.b.swf" gives "Flash", "song.Mp3" gives "MP3", and "README" gives empty.
QString PlayTypeText(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf('.');
    if (dot < 0) return {};
    const QString ext = fileName.mid(dot).toUpper();
    if (ext == QLatin1String(".MP3")) return QStringLiteral("MP3");
    if (ext == QLatin1String(".RM")) return QStringLiteral("RM");
    if (ext == QLatin1String(".WMA")) return QStringLiteral("WMA");
    if (ext == QLatin1String(".SWF")) return QStringLiteral("Flash");
    return {};
}

bool IsFlashFile(const QString& fileName) {
    return PlayTypeText(fileName) == QLatin1String("Flash");
}

// Negative values count as 0. 3,725,000 ms is 3725 s, and the hour is dropped: "02:05".
QString FormatPlayTime(int64_t ms) {
    const int64_t seconds = std::max<int64_t>(ms, 0) / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The Folder column already ends in a separator, so plain concatenation gives the path.
std::string RowFilePath(const QTreeWidgetItem* row) {
    return (row->text(PlayColumn::Folder) + row->text(PlayColumn::Name)).toStdString();
}

// Only names with a known type get a row. The lyrics column is looked up under folder plus name,
// so it finds only associations written with that same song path.
void ScanPlayList(QTreeWidget* lv_list, const std::string& saveDir) {
    const QDir dir(QString::fromStdString(saveDir));
    if (saveDir.empty() || !dir.exists()) return;
    const std::string folder = AppendBackslash(saveDir);
    // The association file is read once for the whole scan.
    const IniDocument associations = IniDocument::Load(LrcAssociationFile(saveDir));
    // Files only: a folder named like a song is no song, and deleting its row "with files" must
    // never take a whole tree.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names) {
        const QString type = PlayTypeText(name);
        if (type.isEmpty()) continue;
        auto* row = new QTreeWidgetItem(lv_list);
        row->setText(PlayColumn::Name, name);
        row->setText(PlayColumn::Type, type);
        row->setText(PlayColumn::Lyrics, QString::fromStdString(
            associations.ReadString(kLrcAssociationSection, folder + name.toStdString(), "")));
        row->setText(PlayColumn::Folder, QString::fromStdString(folder));
    }
}

// symlink_status judges a link by itself rather than its target; a failed status or a directory
// gives false without deleting anything.
bool DeleteSongFile(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (error || std::filesystem::is_directory(status)) return false;
    return DeletePath(path, false);
}
