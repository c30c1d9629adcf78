// The Flash page: a ".swf" row shows its movie through the plug-in (Qt WebEngine and Ruffle)
// and stops a playing song without making the Flash row the current song.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QtTest>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "player/FlashPage.h"
#include "player/FlashView.h"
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
    std::string body = frame.bytes + std::string{0, 12, 1, 0};   // 12 frames/s, one frame
    body += Tag(9, std::string{char(r), char(g), char(b)}) + Tag(1, "") + Tag(0, "");
    const uint32_t size = uint32_t(8 + body.size());
    return std::string{'F', 'W', 'S', 10, char(size & 0xff), char(size >> 8 & 0xff), char(size >> 16), 0} + body;
}

}  // namespace

class FlashViewTest : public QObject {
    Q_OBJECT
private slots:
    void swfRowShowsTheMovieAndStopsTheSong() {
        bool pluginBuilt = false;
        for (const QString& path : TFlashPage::PluginCandidates()) pluginBuilt |= QFile::exists(path);
        if (!pluginBuilt) QSKIP("the Flash view plug-in is not built (Qt WebEngine missing)");
        if (!QFile::exists(VORLO_SOURCE_DIR "/node_modules/@ruffle-rs/ruffle/ruffle.js"))
            QSKIP("Ruffle is not installed (scripts/install-ruffle.sh could not reach npm)");

        PlayerRig rig;
        rig.window.resize(400, 300);
        rig.pgc1->resize(400, 300);
        rig.window.show();
        TempFolder songs;
        QVERIFY(MakeSong(rig.folder.File("song.mp3"), 3, Mp3Codec()));
        rig.folder.Write("movie.swf", TinySwf(0x20, 0x80, 0xd0));
        QTreeWidgetItem* song = rig.AddRow("song.mp3");
        QTreeWidgetItem* movie = rig.AddRow("movie.swf");
        rig.Play(song);
        QCOMPARE(rig.Mode(), TPlayerMode::Playing);

        rig.Play(movie);
        QCOMPARE(rig.Mode(), TPlayerMode::Stopped);
        QCOMPARE(rig.part->CurrentSong, song);
        QCOMPARE(rig.pgc1->currentWidget(), rig.flashPage);
        TFlashView* view = rig.part->FlashPage()->View();
        QVERIFY2(view, qPrintable(rig.part->FlashPage()->LoadError()));

        std::optional<std::pair<bool, QString>> outcome;
        view->MovieLoaded = [&](bool ok, const QString& detail) { outcome = {ok, detail}; };
        rig.Play(movie);   // shown again: the page reloads with the movie
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 90000);
        QVERIFY2(outcome->first, qPrintable(outcome->second));
        QVERIFY(rig.service.Requests().size() == 1);   // only the song's lyrics search, nothing from the page
    }

    // A file of the plug-in's name that a download left beside the program (once the default save
    // folder), or one in the working folder, is never opened, let alone run.
    void pluginIsNeverTakenFromBesideTheProgramOrTheWorkingFolder() {
        PlayerRig rig;
        TempFolder working;
        const QString besideProgram = QCoreApplication::applicationDirPath() + "/vorlo_flashview.so";
        QVERIFY(!QFile::exists(besideProgram));
        const std::shared_ptr<void> removePlanted(nullptr, [&](void*) { QFile::remove(besideProgram); });
        QFile planted(besideProgram);
        QVERIFY(planted.open(QIODevice::WriteOnly) && planted.write("not a library") > 0);
        planted.close();
        ConfigInfo.SaveDir = QCoreApplication::applicationDirPath().toStdString() + "/";
        const auto savedWorkingFolder = std::filesystem::current_path();
        std::filesystem::current_path(working.Path());
        const FileOpenWatch watch({besideProgram.toStdString(), working.Write("vorlo_flashview.so", "not a library")});

        rig.folder.Write("movie.swf", TinySwf(0, 0, 0));
        rig.Play(rig.AddRow("movie.swf"));
        std::filesystem::current_path(savedWorkingFolder);
        ConfigInfo.SaveDir = rig.folder.Path();
        QVERIFY(!watch.Opened());
    }

    // When the folder the plug-in is installed in is also where songs are downloaded to, the page
    // says so instead of loading it.
    void pluginFolderThatIsTheSaveFolderIsRefused() {
        const QString buildPlugin = QStringLiteral(VORLO_BINARY_DIR "/vorlo_flashview.so");
        if (!TFlashPage::PluginCandidates().contains(buildPlugin) || !QFile::exists(buildPlugin))
            QSKIP("the Flash view plug-in is not built (Qt WebEngine missing)");
        PlayerRig rig;
        rig.folder.Write("movie.swf", TinySwf(0, 0, 0));
        QTreeWidgetItem* movie = rig.AddRow("movie.swf");
        ConfigInfo.SaveDir = VORLO_BINARY_DIR "/";
        rig.Play(movie);
        ConfigInfo.SaveDir = rig.folder.Path();
        QVERIFY(!rig.part->FlashPage()->View());
        QVERIFY(rig.part->FlashPage()->LoadError().contains("下载文件夹"));
        const QList<QLabel*> notices = rig.wb1->findChildren<QLabel*>();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.front()->text(), rig.part->FlashPage()->LoadError());
    }

    void missingSwfFileGoesOnLikeAnyRow() {
        PlayerRig rig;
        QTreeWidgetItem* movie = rig.AddRow("gone.swf");
        rig.Play(movie);
        QCOMPARE(rig.pgc1->currentIndex(), 0);
        QVERIFY(rig.part->CurrentSong == nullptr);
        QVERIFY(rig.messages.isEmpty());
    }
};

int main(int argc, char** argv) {
    // WebEngine's sandbox refuses to run as root (CI); the program itself never sets this.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // What the program's main does for the plug-in: WebEngine shares OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    FlashViewTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "flash_view_qtest.moc"
