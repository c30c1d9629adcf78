// The program's entry: one copy per user, the permanent windows, the message loop, and an end
// that does not wait for downloads still running.
#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>

#include "app/InstanceLock.h"
#include "app/TFrm_Main.h"
#include "app/Wiring.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("vorlo");
    app.setStyle(QStyleFactory::create("Fusion"));
    QFont font;
    font.setFamilies({"SimSun", "WenQuanYi Micro Hei"});
    font.setPixelSize(12);
    app.setFont(font);

    InstanceLock lock;
    if (!AdmitThisCopy(lock))
        return 0;

    // The tray keeps the program alive while the window is hidden; only the exit ends it.
    app.setQuitOnLastWindowClosed(false);
    std::unique_ptr<TFrm_Main> main = CreatePermanentWindows();
    QObject::connect(main.get(), &TFrm_Main::Ended, &app, &QCoreApplication::quit);
    main->show();
    const int rc = app.exec();

    // Workers of running downloads are neither stopped nor joined: they hold their data in memory
    // and leave no file, so the process ends here without tearing down what they might touch.
    std::fflush(nullptr);
    std::_Exit(rc);
}
