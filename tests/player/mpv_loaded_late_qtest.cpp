// libmpv is loaded by the first playback, not at start: the player part is made and shown without
// it being mapped into the process, and the first song maps it and plays.
#include <QFile>
#include <QtTest>

#include "player_fixture.h"

namespace {
bool LibmpvMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libmpv.so");
}
}  // namespace

class MpvLoadedLateTest : public QObject {
    Q_OBJECT
private slots:
    void firstSongLoadsTheLibraryAndPlays() {
        PlayerRig rig;
        rig.window.show();
        QVERIFY(MakeSong(rig.folder.File("song.mp3"), 2, Mp3Codec()));
        const auto row = rig.AddRow("song.mp3");
        rig.part->Core.tmr_StatTimer();
        QCOMPARE(rig.Mode(), TPlayerMode::Stopped);
        QVERIFY(!LibmpvMapped());

        rig.Play(row);
        QVERIFY(LibmpvMapped());
        QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.messages.join('\n')));
        QCOMPARE(rig.Mode(), TPlayerMode::Playing);
        QTRY_VERIFY_WITH_TIMEOUT(rig.part->Core.mp1.Position() > 200, 10000);
    }
};

QTEST_MAIN(MpvLoadedLateTest)
#include "mpv_loaded_late_qtest.moc"
