// The tray on a real X display: the test starts its own Xvfb (on a display number the server
// picks) and runs the window under the xcb platform, first without a tray host, then with trayer.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <memory>

#include "app/TFrm_Main.h"
#include "support/TempFolder.h"
#include "ui_TFrm_Main.h"
#include "widgets/Dialogs.h"

namespace {

// Xvfb for the whole test program; the tray host is started by the test that needs it.
struct TrayDisplay {
    QProcess xvfb, trayer;
    bool ready = false;

    bool StartTrayHost() {
        trayer.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120"});
        return trayer.waitForStarted(20000);
    }

    TrayDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        xvfb.setChildProcessModifier([fd = fds[1]] { fcntl(fd, F_SETFD, 0); });
        xvfb.start("Xvfb", {"-displayfd", QString::number(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        close(fds[1]);
        if (!xvfb.waitForStarted(20000)) {
            close(fds[0]);
            return;
        }
        char buf[16] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);  // the server writes its display number when ready
        close(fds[0]);
        if (n <= 0) return;
        const QString display = ":" + QString::fromLatin1(buf).trimmed();
        qputenv("DISPLAY", display.toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
        ready = true;
    }
    ~TrayDisplay() {
        for (QProcess* p : {&trayer, &xvfb}) {
            p->terminate();
            if (!p->waitForFinished(10000)) p->kill();
        }
    }
};

std::unique_ptr<TrayDisplay> g_display;

}  // namespace

class ShellTrayTest : public QObject {
    Q_OBJECT
    TempFolder dir;

private slots:
    // A window created the way the program creates it, shown.
    void Prepare(TFrm_Main& f) {
        const std::string appDir = dir.Path();
        f.locateAppDir = [appDir] { return appDir; };
        f.networkPresent = [] { return true; };
        f.showWizard = [] { return false; };
        f.FormCreate();
        f.show();
    }

    void initTestCase() { QVERIFY2(g_display && g_display->ready, "Xvfb is needed (scripts/setup.sh installs it)"); }

    // No tray host: nothing could bring a hidden window back, so it stays minimised on the task bar.
    void withoutATrayHostMinimizeKeepsTheWindow() {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        TFrm_Main f;
        Prepare(f);
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(f.isMinimized());
        QTest::qWait(300);
        QVERIFY(f.isVisible());
        QVERIFY(!f.trycn1->isVisible());
    }

    // A tray host that starts later is used from then on.
    void minimizeShowsTheIconAndBalloonAndDoubleClickRestores() {
        QVERIFY2(g_display->StartTrayHost(), "trayer is needed (scripts/setup.sh installs it)");
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 20000);
        TFrm_Main f;
        Prepare(f);
        QVERIFY(QTest::qWaitForWindowExposed(&f));

        f.setWindowState(Qt::WindowMinimized);
        QVERIFY(f.trycn1->isVisible());
        // Embedded in the tray host: the icon has a place on the screen.
        QTRY_VERIFY_WITH_TIMEOUT(f.trycn1->geometry().isValid() && !f.trycn1->geometry().isEmpty(), 20000);
        QTRY_VERIFY(!f.isVisible());

        // The balloon carries the title and the two-line text.
        QWidget* balloon = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->inherits("QBalloonTip") && w->isVisible()) balloon = w;
                return balloon != nullptr;
            }(),
            10000);
        QStringList texts;
        for (QLabel* l : balloon->findChildren<QLabel*>()) texts << l->text();
        QVERIFY2(texts.contains(QStringLiteral("Vorlo音乐批量下载")), qPrintable(texts.join('|')));
        QVERIFY2(texts.join('|').contains(QStringLiteral("要恢复")), qPrintable(texts.join('|')));
        QVERIFY(texts.join('|').contains(QStringLiteral("显示请双击这里。")));

        // A double click on the icon restores the window and takes the icon away.
        emit f.trycn1->activated(QSystemTrayIcon::DoubleClick);
        QTRY_VERIFY(f.isVisible());
        QVERIFY(!f.isMinimized());
        QVERIFY(!f.trycn1->isVisible());

        // The tray's exit asks like every other close.
        QStringList asked;
        Dialogs::SetResponder([&](const Dialogs::Request& r) {
            asked << r.text;
            return Dialogs::Answer{};
        });
        f.Form().A4->trigger();
        Dialogs::SetResponder({});
        QCOMPARE(asked, QStringList{QStringLiteral("你确定要退出吗？")});
        QVERIFY(f.isVisible());
    }
};

int main(int argc, char** argv) {
    g_display = std::make_unique<TrayDisplay>();
    int rc;
    {
        QApplication app(argc, argv);
        ShellTrayTest test;
        rc = QTest::qExec(&test, argc, argv);
    }
    g_display.reset();
    return rc;
}

#include "shell_tray_qtest.moc"
