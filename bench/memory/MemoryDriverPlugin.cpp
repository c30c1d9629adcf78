// The memory benchmark's hands on the real program (bench/memory.sh). Loaded into vorlo as a Qt
// generic plug-in (QT_QPA_GENERIC_PLUGINS=vorlo-memory-driver, QT_PLUGIN_PATH=<build>/bench-plugins);
// it knows the window only by its controls' names and uses them as a person would. It reports each
// step on stdout as "memory-driver: ..." and goes on to the next when the file VORLO_BENCH_GO exists
// (it removes the file; the script makes it once it has read what it wants):
//   idle          the main window shows the play list with an .mp3 and an .swf row
//   song playing  the first .mp3 row was double-clicked and has played VORLO_BENCH_SONG_SECONDS (3) s
//   flash shown   the first .swf row was double-clicked and the Flash page has shown the helper's
//                 window for 3 s
//   flash left    the play list's page was chosen instead and the helper's window is gone
// A step that does not come in time, or a message box, ends the script with "failed <why>".
#include <QDeadlineTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <functional>

#include "support/DriverPlugin.h"

namespace {

using namespace std::chrono_literals;

void Say(const QString& text) {
    driver::Say("memory-driver", text);
}

// The first row whose file name ends with `suffix`.
QModelIndex RowEndingWith(const QAbstractItemModel* model, const QString& suffix) {
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString().endsWith(suffix, Qt::CaseInsensitive)) return model->index(r, 0);
    return {};
}

void DoubleClickRow(QAbstractItemView* list, const QModelIndex& row) {
    list->scrollTo(row);
    const QPoint at = list->visualRect(row).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

void ClickTab(QTabWidget* tabs, QWidget* page) {
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tabs->indexOf(page)).center());
}

class MemoryDriver : public QObject {
public:
    MemoryDriver()
        : go_(qEnvironmentVariable("VORLO_BENCH_GO")),
          songMs_(1000 * qEnvironmentVariableIntValue("VORLO_BENCH_SONG_SECONDS")) {
        if (songMs_ <= 0) songMs_ = 3000;
        connect(&poll_, &QTimer::timeout, this, [this] { Step(); });
        poll_.start(100);
        Enter(Stage::Window, 60s);
    }

private:
    enum class Stage { Window, Rows, GoSong, Playing, GoFlash, FlashStarting, FlashShowing, GoLeave, Leaving, Done };

    void Enter(Stage stage, std::chrono::milliseconds timeout) {
        stage_ = stage;
        deadline_.setRemainingTime(timeout);
    }

    void Fail(const QString& why) {
        Say("failed " + why);
        stage_ = Stage::Done;
        poll_.stop();
    }

    // Actions run from a fresh turn of the event loop, so one that opens a modal window does not
    // hold this timer up.
    void Later(std::function<void()> fn) { QTimer::singleShot(0, this, std::move(fn)); }

    // True once per go-file the script creates.
    bool GoGiven() const { return QFile::exists(go_) && QFile::remove(go_); }

    // The helper's window embedded in the Flash page.
    QWidget* HelperWindow() const {
        for (QWidget* w : wb1_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->inherits("QWindowContainer") && w->isVisible()) return w;
        return nullptr;
    }

    // What the Flash page says instead of a movie; empty when it says nothing.
    QString FlashNotice() const {
        for (QLabel* label : wb1_->findChildren<QLabel*>())
            if (label->isVisible()) return label->text();
        return {};
    }

    bool FindControls(QWidget* main) {
        list_ = main->findChild<QTreeView*>("lv_list");
        tabs_ = main->findChild<QTabWidget*>("pgc1");
        playPage_ = main->findChild<QWidget*>("ts_Play");
        flashPage_ = main->findChild<QWidget*>("ts_Flash");
        wb1_ = main->findChild<QWidget*>("wb1");
        position_ = main->findChild<QProgressBar*>("pb1");
        return list_ && tabs_ && playPage_ && flashPage_ && wb1_ && position_;
    }

    QString Overdue() const {
        switch (stage_) {
            case Stage::Window:
                return "no main window";
            case Stage::Rows:
                return "no .mp3 and .swf rows in the play list";
            case Stage::Playing:
                return QString("the song did not play %1 s (at %2 ms)").arg(songMs_ / 1000).arg(position_->value());
            case Stage::GoSong:
            case Stage::GoFlash:
            case Stage::GoLeave:
                return "no go file " + go_;
            case Stage::FlashStarting:
                return "the Flash page showed no movie: " + FlashNotice();
            case Stage::Leaving:
                return "the helper's window stayed on the Flash page";
            default:
                return "timeout";
        }
    }

    void Step() {
        if (stage_ == Stage::Done) return;
        if (QMessageBox* box = driver::ShownMessageBox()) return Fail("asked: " + box->text());
        if (deadline_.hasExpired()) return Fail(Overdue());
        switch (stage_) {
            case Stage::Window: {
                QWidget* main = driver::MainWindow();
                if (!main || !main->isVisible()) return;
                if (!FindControls(main)) return Fail("a control of the player is missing from the main window");
                if (tabs_->currentWidget() != playPage_) ClickTab(tabs_, playPage_);
                Enter(Stage::Rows, 30s);
                break;
            }
            case Stage::Rows:
                song_ = RowEndingWith(list_->model(), ".mp3");
                movie_ = RowEndingWith(list_->model(), ".swf");
                if (!song_.isValid() || !movie_.isValid()) return;
                Say("idle");
                Enter(Stage::GoSong, 300s);
                break;
            case Stage::GoSong:
                if (!GoGiven()) return;
                Later([this] { DoubleClickRow(list_, song_); });
                Enter(Stage::Playing, std::chrono::milliseconds(songMs_) + 30s);
                break;
            case Stage::Playing:
                if (position_->value() < songMs_) return;
                Say("song playing");
                Enter(Stage::GoFlash, 300s);
                break;
            case Stage::GoFlash:
                if (!GoGiven()) return;
                Later([this] { DoubleClickRow(list_, movie_); });
                Enter(Stage::FlashStarting, 60s);
                break;
            case Stage::FlashStarting:
                if (tabs_->currentWidget() != flashPage_ || !HelperWindow()) return;
                shownFor_.setRemainingTime(3s);
                Enter(Stage::FlashShowing, 10s);
                break;
            case Stage::FlashShowing:
                if (!HelperWindow() || !FlashNotice().isEmpty())
                    return Fail("the movie did not stay on the Flash page: " + FlashNotice());
                if (!shownFor_.hasExpired()) return;
                Say("flash shown");
                Enter(Stage::GoLeave, 300s);
                break;
            case Stage::GoLeave:
                if (!GoGiven()) return;
                Later([this] { ClickTab(tabs_, playPage_); });
                Enter(Stage::Leaving, 15s);
                break;
            case Stage::Leaving:
                if (tabs_->currentWidget() != playPage_ || HelperWindow()) return;
                Say("flash left");
                stage_ = Stage::Done;
                poll_.stop();
                break;
            case Stage::Done:
                break;
        }
    }

    QString go_;
    int songMs_;
    QTimer poll_;
    Stage stage_ = Stage::Window;
    QDeadlineTimer deadline_, shownFor_;
    QPointer<QTreeView> list_;
    QPointer<QTabWidget> tabs_;
    QPointer<QWidget> playPage_, flashPage_, wb1_;
    QPointer<QProgressBar> position_;
    QPersistentModelIndex song_, movie_;
};

}  // namespace

class MemoryDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "MemoryDriverPlugin.json")
public:
    QObject* create(const QString& key, const QString&) override {
        if (key.compare("vorlo-memory-driver", Qt::CaseInsensitive) != 0) return nullptr;
        // The programs the player starts (the Flash helper) are measured as they are, without it.
        qunsetenv("QT_QPA_GENERIC_PLUGINS");
        qunsetenv("QT_PLUGIN_PATH");
        return new MemoryDriver;
    }
};

#include "MemoryDriverPlugin.moc"
