// vorlo-flashview: the Flash page's helper. Shows one local .swf file with Ruffle in a web view of its
// own, so that the program itself never loads Qt WebEngine.
//
//   vorlo-flashview FILE.swf
//
// Prints on standard output, one line each: "window <id>" once its window exists (the page embeds it
// on X11), then "loaded" or "failed: <reason>" for the movie. It ends when its standard input closes:
// the page ended it, or the program is gone.
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cstdio>

#include "flashview/FlashScheme.h"
#include "flashview/FlashWebView.h"

namespace {
void Say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    // WebEngine's sandbox refuses to start as root: the documented way for root, and only for root.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: vorlo-flashview FILE.swf\n", stderr);
        return 2;
    }
    const QString ruffle = FindRuffleFolder(QCoreApplication::applicationDirPath());
    if (!QFileInfo::exists(ruffle + QStringLiteral("/ruffle.js"))) {
        Say(QStringLiteral("failed: Ruffle is not installed"));
        return 1;
    }

    TFlashWebView view(ruffle, nullptr);
    view.setWindowFlag(Qt::FramelessWindowHint);
    view.MovieLoaded = [](bool ok, const QString& detail) {
        Say(ok ? QStringLiteral("loaded") : QStringLiteral("failed: ") + detail);
    };
    view.Navigate(args[1]);
    view.show();
    Say(QStringLiteral("window %1").arg(view.winId()));

    QSocketNotifier lifeline(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&lifeline, &QSocketNotifier::activated, &app, [&] {
        char ignored[256];
        if (read(STDIN_FILENO, ignored, sizeof ignored) <= 0) QCoreApplication::quit();
    });
    return app.exec();
}
