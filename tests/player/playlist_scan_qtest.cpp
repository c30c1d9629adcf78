// The start-up scan of the save folder: which files become rows, with their type, folder and
// associated lyrics; and the texts the play list shows.
#include <QDir>
#include <QTreeWidget>
#include <QtTest>

#include <map>

#include "platform/IniFile.h"
#include "player/LyricsLookup.h"
#include "player/PlayList.h"
#include "support/TempFolder.h"

class PlaylistScanTest : public QObject {
    Q_OBJECT
private slots:
    void listsSongFilesOnlyWithTheirTypes() {
        TempFolder folder;
        for (const char* name : {"one.mp3", "two.WMA", "three.swf", "notes.txt", "four.Mp3", "five.rm", "noext"})
            folder.Write(name, "x");
        folder.Write("sub/inner.mp3", "x");   // sub-folders are not scanned
        folder.Write("album.mp3/inside.txt", "x");   // nor listed, even with a song's name
        IniFile(LrcAssociationFile(folder.Path()))
            .WriteString("Associate", folder.File("FOUR.MP3"), "/lyrics/four.lrc");

        QTreeWidget list;
        list.setColumnCount(5);
        ScanPlayList(&list, folder.Path());
        std::map<QString, QStringList> rows;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = list.topLevelItem(i);
            rows[row->text(PlayColumn::Name)] = {row->text(PlayColumn::Type), row->text(PlayColumn::Time),
                                                 row->text(PlayColumn::Lyrics), row->text(PlayColumn::Folder)};
        }
        const QString dir = QString::fromStdString(folder.Path());
        const std::map<QString, QStringList> expected{
            {"one.mp3", {"MP3", "", "", dir}},
            {"two.WMA", {"WMA", "", "", dir}},
            {"three.swf", {"Flash", "", "", dir}},
            {"four.Mp3", {"MP3", "", "/lyrics/four.lrc", dir}},
            {"five.rm", {"RM", "", "", dir}},
        };
        QCOMPARE(rows, expected);
    }

    void missingFolderLeavesTheListEmpty() {
        TempFolder folder;
        QTreeWidget list;
        ScanPlayList(&list, folder.File("missing"));
        ScanPlayList(&list, "");
        QCOMPARE(list.topLevelItemCount(), 0);
    }

    void texts() {
        QCOMPARE(FormatPlayTime(0), "00:00");
        QCOMPARE(FormatPlayTime(65'000), "01:05");
        QCOMPARE(FormatPlayTime(4 * 60'000 + 32'999), "04:32");
        QCOMPARE(FormatPlayTime(65 * 60'000), "05:00");
        QCOMPARE(PlayTypeText("a.b.SWF"), "Flash");
        QCOMPARE(PlayTypeText("mp3"), "");
        QCOMPARE(SavedLyricsPath("/music", "song.mp3"), "/music/Lrc/song.lrc");
        QCOMPARE(SavedLyricsPath("/music/", "a.b.mp3"), "/music/Lrc/a.b.lrc");
        QCOMPARE(SavedLyricsPath("/music", "plain"), "/music/Lrc/plain.lrc");
    }
};

QTEST_MAIN(PlaylistScanTest)
#include "playlist_scan_qtest.moc"
