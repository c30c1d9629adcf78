// The start-up scan of the save folder: which files become rows, with their type, folder and
// associated lyrics; the play-list model's columns, row identity and state images; and the texts
// the play list shows.
#include <QDir>
#include <QPixmap>
#include <QSignalSpy>
#include <QtTest>

#include <map>

#include "platform/IniFile.h"
#include "player/core/LyricsLookup.h"
#include "player/core/PlayListModel.h"
#include "support/TempFolder.h"

// QTest runs each private slot below as its own test case, in the order declared, and QTEST_MAIN
// at the end of the file supplies main for them.
class PlaylistScanTest : public QObject {
    Q_OBJECT
private slots:
    void listsSongFilesOnlyWithTheirTypes() {
        TempFolder folder;
        // The names mix the case of their extensions and include a text file and a name with no
        // extension; the expected rows show that only the mp3, wma, swf and rm files are listed,
        // whatever their case.
        for (const char* name : {"one.mp3", "two.WMA", "three.swf", "notes.txt", "four.Mp3", "five.rm", "noext"})
            folder.Write(name, "x");
        folder.Write("sub/inner.mp3", "x");         // sub-folders are not scanned
        folder.Write("album.mp3/inside.txt", "x");  // nor listed, even with a song's name
        // The association is keyed by "FOUR.MP3" while the file on disk is "four.Mp3", yet the
        // expected row carries the lyrics path, so the lookup has to match names without regard to
        // case.
        IniFile(LrcAssociationFile(folder.Path()))
            .WriteString("Associate", folder.File("FOUR.MP3"), "/lyrics/four.lrc");

        PlayListModel list;
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        list.Append(ScanSaveFolder(folder.Path()));
        QCOMPARE(inserted.size(), 1);  // the whole folder in one insertion
        // Rows are keyed by file name, so the comparison does not depend on the order in which the
        // scan lists them.
        std::map<QString, QStringList> rows;
        for (int i = 0; i < list.rowCount(); ++i) {
            auto text = [&](int column) { return list.index(i, column).data().toString(); };
            rows[text(PlayColumn::Name)] = {text(PlayColumn::Type), text(PlayColumn::Time), text(PlayColumn::Lyrics),
                                            text(PlayColumn::Folder)};
        }
        const QString dir = QString::fromStdString(folder.Path());
        // The Time column stays empty because no song has been opened, and the Folder column
        // repeats the scanned path as it was given.
        const std::map<QString, QStringList> expected{
            {"one.mp3", {"MP3", "", "", dir}},     {"two.WMA", {"WMA", "", "", dir}},
            {"three.swf", {"Flash", "", "", dir}}, {"four.Mp3", {"MP3", "", "/lyrics/four.lrc", dir}},
            {"five.rm", {"RM", "", "", dir}},
        };
        QCOMPARE(rows, expected);
    }

    void missingFolderGivesNoRows() {
        TempFolder folder;
        // A folder that does not exist and an empty path both give an empty list.
        QVERIFY(ScanSaveFolder(folder.File("missing")).empty());
        QVERIFY(ScanSaveFolder("").empty());
    }

    // The player names its song by id: rows deleted before it or after it leave the id on its song.
    void rowIdsAndStateImagesFollowTheirSongs() {
        PlayListModel list;
        QPixmap red(8, 8);
        red.fill(Qt::red);
        list.SetStateIcons({{PlayListModel::kImagePlaying, QIcon(red)}});
        // Append returns the new ids in the order of the songs given; the first field is the file
        // name and the last the folder, as FilePath giving "/m/b.mp3" shows.
        const std::vector<PlayListModel::SongId> ids =
            list.Append({{"a.mp3", "", "", "", "/m/"}, {"b.mp3", "", "", "", "/m/"}, {"c.mp3", "", "", "", "/m/"}});
        list.SetStateImage(ids[1], PlayListModel::kImagePlaying);
        list.SetTime(ids[1], "00:01 / 00:02");
        // Removing an id succeeds once; a second Remove of the same id returns false.
        QVERIFY(list.Remove(ids[0]));
        QVERIFY(!list.Remove(ids[0]));
        // Once a.mp3 is gone, b.mp3 moves up to row 0, but its id, time and state image still find
        // it there.
        QCOMPARE(list.RowOf(ids[1]), 0);
        QCOMPARE(list.Song(ids[1])->FilePath(), "/m/b.mp3");
        QCOMPARE(list.index(0, PlayColumn::Time).data().toString(), "00:01 / 00:02");
        QCOMPARE(list.index(0, 0).data(PlayListModel::StateImageRole).toInt(), PlayListModel::kImagePlaying);
        // A nonzero cache key shows the row's icon came from the map given to SetStateIcons.
        QVERIFY(list.index(0, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey() != 0);
        QVERIFY(!list.index(1, 0).data(Qt::DecorationRole).isValid());  // no image, no icon
        QCOMPARE(list.index(1, 0).data(PlayListModel::StateImageRole).toInt(), PlayListModel::kNoImage);
        QCOMPARE(list.RowOf(ids[0]), -1);
        QVERIFY(list.Song(ids[0]) == nullptr);
        // A row past the end gives id 0.
        QCOMPARE(list.IdAt(5), PlayListModel::SongId(0));

        QStringList headers;
        for (int c = 0; c < list.columnCount(); ++c) headers << list.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"文件名", "类型", "时长", "歌词", "位置"}));
    }

    void texts() {
        // FormatPlayTime takes milliseconds and truncates seconds: 272999 ms gives "04:32".
        // Minutes wrap at 60, so 65 minutes gives "05:00".
        QCOMPARE(FormatPlayTime(0), "00:00");
        QCOMPARE(FormatPlayTime(65'000), "01:05");
        QCOMPARE(FormatPlayTime(4 * 60'000 + 32'999), "04:32");
        QCOMPARE(FormatPlayTime(65 * 60'000), "05:00");
        // Only the part after the last dot is used, in any case; a name with no dot gives no type.
        QCOMPARE(PlayTypeText("a.b.SWF"), "Flash");
        QCOMPARE(PlayTypeText("mp3"), "");
        // The lyrics go in the Lrc subfolder whether or not the folder ends with '/'. Only the
        // last extension is replaced, and ".lrc" is added when the name has none.
        QCOMPARE(SavedLyricsPath("/music", "song.mp3"), "/music/Lrc/song.lrc");
        QCOMPARE(SavedLyricsPath("/music/", "a.b.mp3"), "/music/Lrc/a.b.lrc");
        QCOMPARE(SavedLyricsPath("/music", "plain"), "/music/Lrc/plain.lrc");
    }
};

QTEST_MAIN(PlaylistScanTest)
#include "playlist_scan_qtest.moc"
