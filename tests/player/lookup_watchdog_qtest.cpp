// The window's thread stays on time while the play command waits for lyrics from a slow server:
// one that trickles its page and one that stalls until the search's time bound ends the wait.
// Either way the song then plays without lyrics.
#include <QFile>
#include <QtTest>

#include "player_fixture.h"
#include "support/UiWatchdog.h"

class LookupWatchdogTest : public QObject {
    Q_OBJECT
    TempFolder songs_;
    std::string mp3_;

private slots:
    void initTestCase() {
        mp3_ = songs_.File("tone.mp3");
        QVERIFY(MakeSong(mp3_, 2, Mp3Codec()));
    }

    void windowAnswersWhileTheLookupWaits_data() {
        QTest::addColumn<bool>("stall");
        QTest::newRow("page trickles in") << false;
        QTest::newRow("server stalls") << true;
    }
    void windowAnswersWhileTheLookupWaits() {
        QFETCH(bool, stall);
        PlayerRig rig;
        FixtureResponse page = FixtureResponse::Text("<html><body>" + std::string(3000, ' ') + "</body></html>");
        if (stall) {
            page.stallAfter = 10;
        } else {
            page.chunkSize = 100;
            page.chunkDelayMs = 50;  // about 1.5 s
        }
        rig.service.Route("/m", page);
        rig.part->Core.Lookup.Bounds.totalTimeoutMs = 1500;
        QFile::copy(QString::fromStdString(mp3_), QString::fromStdString(rig.folder.File("song.mp3")));
        rig.Select(rig.AddRow("song.mp3"));
        rig.part->Act_playExecute();
        QVERIFY(rig.Waiting());

        UiWatchdog watchdog;
        QElapsedTimer waited;
        waited.start();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.Waiting(), 20000);
        QVERIFY2(waited.elapsed() >= 1000, "the slow server was not waited for");
        QVERIFY2(watchdog.WorstLateMs() < 50, qPrintable(QString::number(watchdog.WorstLateMs())));
        QVERIFY(watchdog.Ticks() > 20);
        QCOMPARE(rig.status.last(), "未找到歌词。");
        QCOMPARE(rig.Mode(), TPlayerMode::Playing);
    }
};

QTEST_MAIN(LookupWatchdogTest)
#include "lookup_watchdog_qtest.moc"
