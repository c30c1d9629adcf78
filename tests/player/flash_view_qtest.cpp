// The Flash page: a ".swf" row shows its movie through the helper program (Qt WebEngine and Ruffle
// in a process of its own) and stops a playing song without making the Flash row the current song.
// The helper ends when the page is left or a song plays; whatever goes wrong with it is said on the
// page and the player goes on.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "player/FlashPage.h"
#include "player_fixture.h"
#include "support/FileOpenWatch.h"

namespace {

// Bits written most significant first, as SWF records are.
struct BitWriter {
    std::string bytes;
    int used = 8;
    void Put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (used == 8) bytes.push_back('\0'), used = 0;
            if ((value >> i) & 1) bytes.back() = char(bytes.back() | (0x80 >> used));
            ++used;
        }
    }
};

std::string Tag(int code, const std::string& data) {
    const uint16_t head = uint16_t(code << 6 | data.size());
    return std::string{char(head & 0xff), char(head >> 8)} + data;
}

// A one-frame SWF of 200 x 150 pixels whose background is the colour r, g, b.
std::string TinySwf(uint8_t r, uint8_t g, uint8_t b) {
    BitWriter frame;
    frame.Put(16, 5);
    for (uint32_t v : {0u, 200u * 20, 0u, 150u * 20}) frame.Put(v, 16);
    std::string body = frame.bytes + std::string{0, 12, 1, 0};  // 12 frames/s, one frame
    body += Tag(9, std::string{char(r), char(g), char(b)}) + Tag(1, "") + Tag(0, "");
    const uint32_t size = uint32_t(8 + body.size());
    return std::string{'F', 'W', 'S', 10, char(size & 0xff), char(size >> 8 & 0xff), char(size >> 16), 0} + body;
}

// A shell script standing in for the helper.
std::string StandIn(const TempFolder& folder, const std::string& body) {
    const std::string path = folder.Write("vorlo-flashview", "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
    return path;
}

// The processes this one has started and not yet reaped.
QStringList Children() {
    QStringList pids;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (children.open(QIODevice::ReadOnly))
            pids << QString::fromLatin1(children.readAll()).split(' ', Qt::SkipEmptyParts);
    }
    return pids;
}

// The song still plays after whatever the Flash page went through.
void SongStillPlays(PlayerRig& rig) {
    if (!QFile::exists(QString::fromStdString(rig.folder.File("song.mp3"))))
        QVERIFY(MakeSong(rig.folder.File("song.mp3"), 2, Mp3Codec()));
    rig.Play(rig.AddRow("song.mp3"));
    QCOMPARE(rig.Mode(), TPlayerMode::Playing);
}

}  // namespace

class FlashViewTest : public QObject {
    Q_OBJECT
    TempFolder helpers_;

private slots:
    void swfRowShowsTheMovieAndStopsTheSong() {
        bool helperBuilt = false;
        for (const QString& path : TFlashPage::HelperCandidates()) helperBuilt |= QFile::exists(path);
        if (!helperBuilt) QSKIP("the Flash helper is not built (Qt WebEngine missing)");
        if (!QFile::exists(VORLO_SOURCE_DIR "/node_modules/@ruffle-rs/ruffle/ruffle.js"))
            QSKIP("Ruffle is not installed (scripts/install-ruffle.sh could not reach npm)");

        PlayerRig rig;
        rig.window.resize(400, 300);
        rig.pgc1->resize(400, 300);
        rig.window.show();
        QVERIFY(MakeSong(rig.folder.File("song.mp3"), 3, Mp3Codec()));
        rig.folder.Write("movie.swf", TinySwf(0x20, 0x80, 0xd0));
        const auto song = rig.AddRow("song.mp3");
        const auto movie = rig.AddRow("movie.swf");
        rig.Play(song);
        QCOMPARE(rig.Mode(), TPlayerMode::Playing);

        TFlashPage* page = rig.part->FlashPage();
        QSignalSpy loaded(page, &TFlashPage::MovieLoaded);
        rig.Play(movie);
        QCOMPARE(rig.Mode(), TPlayerMode::Stopped);
        QCOMPARE(rig.part->Core.CurrentSong, song);
        QCOMPARE(rig.pgc1->currentWidget(), rig.flashPage);
        QVERIFY2(page->HelperRunning(), qPrintable(page->Notice()));
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() || !page->HelperRunning(), 90000);
        QVERIFY2(!loaded.isEmpty(), qPrintable(page->Notice()));
        QVERIFY2(loaded.front().at(0).toBool(), qPrintable(loaded.front().at(1).toString()));
        QVERIFY(page->Notice().isEmpty());
        QVERIFY(rig.service.Requests().size() == 1);  // only the song's lyrics search, nothing from the page

        // Leaving the page ends the helper and every process it started.
        rig.pgc1->setCurrentIndex(0);
        QVERIFY(!page->HelperRunning());
        QTRY_VERIFY_WITH_TIMEOUT(Children().isEmpty(), 15000);
    }

    void failingHelperIsToldOnThePage_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("notice");
        QTest::newRow("ends at once") << "exit 1"
                                      << "Flash播放组件意外退出。";
        QTest::newRow("crashes after showing its window") << "echo window 1; sleep 0.3; kill -KILL $$"
                                                          << "Flash播放组件意外退出。";
        QTest::newRow("no window in time") << "exec sleep 60"
                                           << "Flash播放组件未能及时启动。";
        QTest::newRow("movie refused") << "echo window 1; echo 'failed: not a movie'; exec cat >/dev/null"
                                       << "无法播放该Flash文件：not a movie";
    }
    void failingHelperIsToldOnThePage() {
        QFETCH(QString, script);
        QFETCH(QString, notice);
        PlayerRig rig;
        TFlashPage* page = rig.part->FlashPage();
        page->SetHelperCandidates({QString::fromStdString(StandIn(helpers_, script.toStdString()))});
        page->SetWindowTimeout(std::chrono::milliseconds(500));
        rig.folder.Write("movie.swf", TinySwf(0, 0, 0));
        rig.Play(rig.AddRow("movie.swf"));

        QTRY_COMPARE_WITH_TIMEOUT(page->Notice(), notice, 10000);
        const QList<QLabel*> labels = rig.wb1->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.front()->text(), notice);
        QVERIFY(rig.messages.isEmpty());
        if (!page->HelperRunning()) QTRY_VERIFY_WITH_TIMEOUT(Children().isEmpty(), 10000);
        SongStillPlays(rig);
        QTRY_VERIFY_WITH_TIMEOUT(Children().isEmpty(), 10000);  // a song played: the helper is gone
    }

    // A helper that does not end when its input closes is killed all the same.
    void leavingThePageOrPlayingASongEndsTheHelper_data() {
        QTest::addColumn<bool>("byLeaving");
        QTest::newRow("page left") << true;
        QTest::newRow("song played") << false;
    }
    void leavingThePageOrPlayingASongEndsTheHelper() {
        QFETCH(bool, byLeaving);
        PlayerRig rig;
        TFlashPage* page = rig.part->FlashPage();
        page->SetHelperCandidates({QString::fromStdString(StandIn(helpers_, "echo window 1; exec sleep 600"))});
        rig.folder.Write("movie.swf", TinySwf(0, 0, 0));
        rig.Play(rig.AddRow("movie.swf"));
        QTRY_VERIFY(page->HelperRunning() && page->Notice().isEmpty());
        QCOMPARE(Children().size(), 1);

        if (byLeaving)
            rig.pgc1->setCurrentIndex(1);
        else
            SongStillPlays(rig);
        QVERIFY(!page->HelperRunning());
        QTRY_VERIFY_WITH_TIMEOUT(Children().isEmpty(), 10000);
        QVERIFY(page->Notice().isEmpty());
    }

    // Another movie replaces the helper: the first one is ended, and nothing of it (its wait for a
    // window) touches the second.
    void anotherMovieReplacesTheHelper() {
        PlayerRig rig;
        TFlashPage* page = rig.part->FlashPage();
        page->SetHelperCandidates(
            {QString::fromStdString(StandIn(helpers_, "sleep 1; echo window 1; exec sleep 600"))});
        page->SetWindowTimeout(std::chrono::milliseconds(2000));
        rig.folder.Write("movie.swf", TinySwf(0, 0, 0));
        const auto movie = rig.AddRow("movie.swf");
        rig.Play(movie);
        rig.Play(movie);
        QTRY_VERIFY(page->HelperRunning() && page->Notice().isEmpty());
        QTest::qWait(1500);  // past the first helper's time-out
        QVERIFY2(page->HelperRunning() && page->Notice().isEmpty(), qPrintable(page->Notice()));
        QTRY_COMPARE_WITH_TIMEOUT(Children().size(), 1, 10000);
    }

    // A file of the helper's name that a download left beside the program (once the default save
    // folder), or one in the working folder, is never opened, let alone run.
    void helperIsNeverTakenFromBesideTheProgramOrTheWorkingFolder() {
        PlayerRig rig;
        TempFolder working;
        const QString besideProgram = QCoreApplication::applicationDirPath() + "/vorlo-flashview";
        QVERIFY(!QFile::exists(besideProgram));
        const std::shared_ptr<void> removePlanted(nullptr, [&](void*) { QFile::remove(besideProgram); });
        QVERIFY(QFile::copy(QString::fromStdString(StandIn(helpers_, "exit 0")), besideProgram));
        ConfigInfo.SaveDir = QCoreApplication::applicationDirPath().toStdString() + "/";
        const auto savedWorkingFolder = std::filesystem::current_path();
        std::filesystem::current_path(working.Path());
        const std::string inWorking = StandIn(working, "exit 0");
        const FileOpenWatch watch({besideProgram.toStdString(), inWorking});

        rig.folder.Write("movie.swf", TinySwf(0, 0, 0));
        rig.Play(rig.AddRow("movie.swf"));
        std::filesystem::current_path(savedWorkingFolder);
        ConfigInfo.SaveDir = rig.folder.Path();
        QVERIFY(!watch.Opened());
    }

    // When the folder the helper is installed in is also where songs are downloaded to, the page
    // says so instead of running it.
    void helperFolderThatIsTheSaveFolderIsRefused() {
        PlayerRig rig;
        const std::string helper = StandIn(helpers_, "echo window 1; exec sleep 600");
        rig.part->FlashPage()->SetHelperCandidates({QString::fromStdString(helper)});
        rig.folder.Write("movie.swf", TinySwf(0, 0, 0));
        const auto movie = rig.AddRow("movie.swf");
        ConfigInfo.SaveDir = helpers_.Path();
        rig.Play(movie);
        ConfigInfo.SaveDir = rig.folder.Path();
        QVERIFY(!rig.part->FlashPage()->HelperRunning());
        QVERIFY(Children().isEmpty());
        QVERIFY(rig.part->FlashPage()->Notice().contains("下载文件夹"));
        const QList<QLabel*> notices = rig.wb1->findChildren<QLabel*>();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.front()->text(), rig.part->FlashPage()->Notice());
    }

    void missingSwfFileGoesOnLikeAnyRow() {
        PlayerRig rig;
        const auto movie = rig.AddRow("gone.swf");
        rig.Play(movie);
        QCOMPARE(rig.pgc1->currentIndex(), 0);
        QVERIFY(rig.part->Core.CurrentSong == 0);
        QVERIFY(rig.messages.isEmpty());
    }
};

QTEST_MAIN(FlashViewTest)
#include "flash_view_qtest.moc"
