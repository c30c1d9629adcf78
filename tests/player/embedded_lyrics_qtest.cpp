// Lyrics in the song's own tag: a song without a lyrics file plays with its timed lyrics and no
// web search, one without them still searches; "保存并关联歌词" also writes the lyrics into the
// MP3 on a worker, and a read-only song is left as it was with a status text that says so.
#include <QFile>
#include <QtTest>
#include <sys/stat.h>

#include "player_fixture.h"
#include "tags/core/EmbeddedLyrics.h"

class EmbeddedLyricsTest : public QObject {
    Q_OBJECT
    TempFolder songs_;
    std::string mp3_;

    std::string Put(PlayerRig& rig, const std::string& name) {
        const std::string path = rig.folder.File(name);
        QFile::copy(QString::fromStdString(mp3_), QString::fromStdString(path));
        return path;
    }

private slots:
    void initTestCase() {
        mp3_ = songs_.File("tone.mp3");
        QVERIFY(MakeSong(mp3_, 3, Mp3Codec()));
    }

    void aSongsOwnTimedLyricsComeBeforeTheWebSearch() {
        PlayerRig rig;
        const std::string tagged = Put(rig, "tagged.mp3");
        QCOMPARE(EmbedLyrics(tagged, {{0, "第一行"}, {1500, "第二行"}}), std::string());
        Put(rig, "plain.mp3");

        rig.Play(rig.AddRow("tagged.mp3"));

        QCOMPARE(rig.Mode(), TPlayerMode::Playing);
        QVERIFY(rig.part->Core.Lrc.IsLoaded());
        const auto& lines = rig.part->Core.Lrc.Lines();
        QCOMPARE(int(lines.size()), 2);
        QCOMPARE(lines[0].Text, std::string("第一行"));
        QCOMPARE(lines[1].Text, std::string("第二行"));
        QCOMPARE(lines[1].Time, 1500);
        QCOMPARE(rig.service.Requests().size(), size_t(0));

        rig.part->Act_PstopExecute();
        rig.Play(rig.AddRow("plain.mp3"));  // no lyrics of its own: the service is asked
        QVERIFY(!rig.service.Requests().empty());
    }

    void savingLyricsEmbedsThemInTheSong_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("status");
        QTest::newRow("writable") << false << "歌词已嵌入歌曲。";
        QTest::newRow("read-only") << true << "歌词未能嵌入歌曲：歌曲文件只读，未改动";
    }
    void savingLyricsEmbedsThemInTheSong() {
        QFETCH(bool, readOnly);
        QFETCH(QString, status);
        PlayerRig rig;
        const std::string song = Put(rig, "song.mp3");
        if (readOnly) ::chmod(song.c_str(), 0444);
        const std::string before = TempFolder::Read(song);
        const std::string lrc = rig.folder.Write("words.lrc", "[offset:500]\n[00:01.00]一\n[00:02.50]二\n");
        rig.Play(rig.AddRow("song.mp3", lrc));
        QVERIFY(rig.part->Core.Lrc.IsLoaded());

        rig.part->Core.SaveLyrics();

        QTRY_VERIFY_WITH_TIMEOUT(rig.status.contains(status), 10000);
        QVERIFY(QFile::exists(QString::fromStdString(rig.folder.File("Lrc/song.lrc"))));
        if (readOnly) {
            QVERIFY(TempFolder::Read(song) == before);
        } else {
            // The tag has no offset: each line is stored at the time it is shown.
            const std::vector<TimedLyric> expected{{500, "一"}, {2000, "二"}};
            QVERIFY(ReadEmbeddedLyrics(song) == expected);
        }
    }
};

QTEST_MAIN(EmbeddedLyricsTest)
#include "embedded_lyrics_qtest.moc"
