// The program's entry: one copy per user, an earlier run's leftovers cleared, the permanent
// windows, the message loop, and an end that does not wait for downloads still running.
#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/InstanceLock.h"
#include "app/QtTranslations.h"
#include "app/SessionEnd.h"
#include "app/TFrm_Main.h"
#include "app/Wiring.h"
#include "app/MainParts.h"
#include "jobs/core/JobStore.h"
#include "lists/core/ChartCache.h"
#include "service/ConfigInfo.h"
#include "service/LeftoverFiles.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("vorlo");
    app.setStyle(QStyleFactory::create("Fusion"));
    QFont font;
    font.setFamilies({"SimSun", "WenQuanYi Micro Hei"});
    font.setPixelSize(12);
    app.setFont(font);
    if (!InstallChineseQtTranslations(app))
        std::fprintf(
            stderr,
            "vorlo: Qt's Chinese translations (qt6-translations-l10n) are missing; standard dialogs stay English\n");

    InstanceLock lock;
    if (!AdmitThisCopy(lock)) return 0;

    // The tray keeps the program alive while the window is hidden; only the exit ends it.
    app.setQuitOnLastWindowClosed(false);
    std::unique_ptr<TFrm_Main> main = CreatePermanentWindows();
    QObject::connect(main.get(), &TFrm_Main::Ended, &app, &QCoreApplication::quit);
    WatchSessionEnd(
        app, [&main] { main->EndSession(); },
        [&main] {
            try {
                main->SaveConfig();
                WriteJobStore(JobStorePath(), main->Parts()->jobs->JobsToKeep());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "vorlo: %s\n", e.what());
            }
        });
    // The lock is ours, so no other copy is writing: part and temporary files are a crash's, or
    // those of the jobs kept at the last end.
    const StoredJobs kept = TakeJobStore(JobStorePath(), ConfigInfo.SaveDir);
    RemoveLeftoverFiles({ConfigInfo.SaveDir, AppDir(), ChartCacheFolder()}, kept.PartFiles());
    RestoreKeptJobs(*main, kept);
    main->show();
    const int rc = app.exec();

    // Workers of running downloads are neither stopped nor joined (their part files went when the
    // window ended), so the process ends here without tearing down what they might touch.
    std::fflush(nullptr);
    std::_Exit(rc);
}
