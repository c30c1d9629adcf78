// A person at the keyboard of the real program, for tests that must run the program's own binary
// (its exit ends the process). Loaded into vorlo as a Qt generic plug-in
// (QT_QPA_GENERIC_PLUGINS=vorlo-e2e-driver, QT_PLUGIN_PATH=<build>/e2e-plugins); it knows the
// window only by its controls' names and clicks them, and answers the exit question with Yes.
// VORLO_E2E_SCRIPT chooses what it does:
//   transfers  after the start-up chart refresh (there must be no cache before): chart 0, its first five rows,
//   添加下载任务; once
//              five transfers run, the exit button
//   transfers-held  the same without the exit: the test ends the program itself
//   refresh    while the start-up wait window is up and the file VORLO_E2E_GO exists, the tray
//              menu's exit item
// It reports each step on stdout as "e2e-driver: ...".
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "support/DriverPlugin.h"

namespace {

using driver::MainWindow;
using driver::VisibleWindowOf;

void Say(const QString& text) {
    driver::Say("e2e-driver", text);
}

class E2eDriver : public QObject {
public:
    explicit E2eDriver(QString script) : script_(std::move(script)) {
        connect(&poll_, &QTimer::timeout, this, [this] { Step(); });
        connect(&answer_, &QTimer::timeout, this, [this] { AnswerBoxes(); });
        poll_.start(100);
        answer_.start(100);
    }

private:
    // Message boxes: the exit question gets Yes, anything else is reported and closed.
    void AnswerBoxes() {
        QMessageBox* box = driver::ShownMessageBox();
        if (!box) return;
        Say("asked: " + box->text());
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        QAbstractButton* pick = yes ? yes : box->buttons().value(0);
        if (pick) QTest::mouseClick(pick, Qt::LeftButton);
    }

    // Actions run from a fresh turn of the event loop, so one that opens a modal window does not
    // hold this timer up.
    void Later(std::function<void()> fn) { QTimer::singleShot(0, this, std::move(fn)); }

    void Step() {
        QWidget* main = MainWindow();
        if (!main || !main->isVisible()) return;
        if (script_ == "transfers" || script_ == "transfers-held")
            Transfers(main);
        else if (script_ == "refresh")
            Refresh(main);
    }

    void Transfers(QWidget* main) {
        auto* lvTop = main->findChild<QTreeView*>("lv_top");
        auto* lvDown = main->findChild<QTreeView*>("lv_down");
        switch (stage_) {
            case 0:  // the start-up refresh has come and gone: the cache is written, the wait window shut
                if (QFile::exists(QCoreApplication::applicationDirPath() + "/Cache/Top1.ini") &&
                    !VisibleWindowOf("TFrm_Wait") && !QApplication::activeModalWidget()) {
                    Say("chart refresh done");
                    QTest::mouseClick(main->findChild<QWidget*>("lb_t5"), Qt::LeftButton);
                    stage_ = 1;
                }
                break;
            case 1:
                if (lvTop->model()->rowCount() >= 5) {
                    auto rowPoint = [lvTop](int i) { return lvTop->visualRect(lvTop->model()->index(i, 0)).center(); };
                    QTest::mouseClick(lvTop->viewport(), Qt::LeftButton, {}, rowPoint(0));
                    QTest::mouseClick(lvTop->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(4));
                    Say(QString("%1 rows selected").arg(lvTop->selectionModel()->selectedRows().size()));
                    Later([main] { QTest::mouseClick(main->findChild<QWidget*>("btn_AddDown"), Qt::LeftButton); });
                    stage_ = 2;
                }
                break;
            case 2: {  // every job is transferring: a part of its song has arrived
                int running = 0;
                for (int i = 0; i < lvDown->model()->rowCount(); ++i) {
                    const QString progress = lvDown->model()->index(i, 4).data().toString();
                    if (progress.endsWith(" %") && progress != "0.0 %") ++running;
                }
                if (running == 5) {
                    Say("five transfers running");
                    if (script_ == "transfers")
                        Later([main] { QTest::mouseClick(main->findChild<QWidget*>("btn_exit"), Qt::LeftButton); });
                    stage_ = 3;
                }
                break;
            }
            default:
                break;
        }
    }

    void Refresh(QWidget* main) {
        switch (stage_) {
            case 0:
                if (VisibleWindowOf("TFrm_Wait")) {
                    Say("wait window shown");
                    stage_ = 1;
                }
                break;
            case 1:
                if (QFile::exists(qEnvironmentVariable("VORLO_E2E_GO"))) {
                    if (!VisibleWindowOf("TFrm_Wait")) {
                        Say("the wait window went away before the exit");
                    } else {
                        // The wait window holds the main window; the tray menu's 退出 still works.
                        Say("exit from the tray menu");
                        Later([main] { main->findChild<QAction*>("A4")->trigger(); });
                    }
                    stage_ = 2;
                }
                break;
            default:
                break;
        }
    }

    QString script_;
    QTimer poll_, answer_;
    int stage_ = 0;
};

}  // namespace

class E2eDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "E2eDriverPlugin.json")
public:
    QObject* create(const QString& key, const QString&) override {
        if (key.compare("vorlo-e2e-driver", Qt::CaseInsensitive) != 0) return nullptr;
        return new E2eDriver(qEnvironmentVariable("VORLO_E2E_SCRIPT"));
    }
};

#include "E2eDriverPlugin.moc"
