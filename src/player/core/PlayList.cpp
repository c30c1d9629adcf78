/*
 * Builds play list rows from a save folder, along with the small text helpers the list shows.
 * ScanSaveFolder keeps each file whose extension PlayTypeText recognises and attaches the lyrics
 * path recorded under its full path in the association file; DeleteSongFile removes one row's
 * file.
 */
#include "player/core/PlayList.h"

#include <QDir>

#include <filesystem>

#include "platform/IniFile.h"
#include "player/core/LyricsLookup.h"
#include "service/WebHelpers.h"

QString PlayTypeText(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf('.');
    if (dot < 0) return {};
    // The extension keeps its dot and is compared upper-cased: "Song.Mp3" gives ".MP3", so "MP3";
    // for "a.rm.mp3" only the part from the last dot counts.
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

QString FormatPlayTime(int64_t ms) {
    // Negative times show as "00:00". Example: 3725000 ms is 3725 s, minutes 62 % 60 = 2 and
    // seconds 5, so "02:05".
    const int64_t seconds = std::max<int64_t>(ms, 0) / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::vector<PlayListRow> ScanSaveFolder(const std::string& saveDir) {
    const QDir dir(QString::fromStdString(saveDir));
    if (saveDir.empty() || !dir.exists()) return {};
    const std::string folder = AppendBackslash(saveDir);
    // The association file is read once for the whole scan.
    const IniDocument associations = IniDocument::Load(LrcAssociationFile(saveDir));
    // Files only: a folder named like a song is no song, and deleting its row "with files" must
    // never take a whole tree.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    std::vector<PlayListRow> rows;
    for (const QString& name : names) {
        const QString type = PlayTypeText(name);
        if (type.isEmpty()) continue;
        PlayListRow row;
        row.name = name;
        row.type = type;
        // The key is folder plus name, the same full song path WriteLrcAssociation records under;
        // a file with no entry gets empty text.
        row.lyrics =
            QString::fromStdString(associations.ReadString(kLrcAssociationSection, folder + name.toStdString(), ""));
        row.folder = QString::fromStdString(folder);
        rows.push_back(std::move(row));
    }
    return rows;
}

bool DeleteSongFile(const std::string& path) {
    std::error_code error;
    // symlink_status judges a symbolic link by itself, not by its target, so a link to a folder is
    // not a directory here.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (error || std::filesystem::is_directory(status)) return false;
    return DeletePath(path, false);
}
