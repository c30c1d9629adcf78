// The yardstick of the start-up benchmark: the plainest Qt widgets program with the same kind of
// window (a main window with a menu, a tree list and a status bar), nothing else.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTreeWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("vorlo-minimal-window"));
    window.menuBar()
        ->addMenu(QStringLiteral("系统(&S)"))
        ->addAction(QStringLiteral("退出(&X)"), &app, &QApplication::quit);
    auto* list = new QTreeWidget;
    list->setHeaderLabels({QStringLiteral("歌曲"), QStringLiteral("歌手")});
    window.setCentralWidget(list);
    window.statusBar()->showMessage(QStringLiteral("就绪"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
