// Writes the program icon (drawn in code for the window and the tray) as the PNG files of the
// desktop's icon theme: <folder>/hicolor/<n>x<n>/apps/vorlo.png.
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <cstdio>

#include "app/Pictures.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QIcon icon = MakeProgramIcon();
    for (int px : {16, 32, 48, 64, 128}) {
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(px);
        const QString file = dir + QStringLiteral("/vorlo.png");
        if (!QDir().mkpath(dir) || !icon.pixmap(px, px).save(file, "PNG")) {
            std::fprintf(stderr, "icon-export: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
