// Without libmpv the program still starts; playing a song says the player component is missing (not
// that the file is bad) and nothing plays, each time it is tried.
#include <QtTest>

#include "player_fixture.h"

class MpvMissingTest : public QObject {
    Q_OBJECT
private slots:
    void playingSaysTheLibraryIsMissing() {
        PlayerRig rig;
        QVERIFY(MakeSong(rig.folder.File("song.mp3"), 1, Mp3Codec()));
        const auto row = rig.AddRow("song.mp3");
        rig.part->Core.tmr_StatTimer();
        QVERIFY(rig.messages.isEmpty());  // nothing is said before a song is played

        const QString missing = QStringLiteral("无法加载播放组件 libmpv，请安装 libmpv2 后再试。");
        for (int attempt = 1; attempt <= 2; ++attempt) {
            rig.Play(row);
            QCOMPARE(rig.messages, QStringList(attempt, missing));
            QCOMPARE(rig.Mode(), TPlayerMode::Stopped);
            QVERIFY(!rig.part->Core.mp1.IsOpen());
        }
    }
};

int main(int argc, char** argv) {
    // Read once, at the first load: a library that is not there.
    qputenv("VORLO_LIBMPV", "/nonexistent/libmpv.so.2");
    QApplication app(argc, argv);
    MpvMissingTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "mpv_missing_qtest.moc"
