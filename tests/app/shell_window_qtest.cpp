// The main window on its own (no subsystem wired): the form, the start-up sequence, the exit,
// the About box and the tray.
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QWindow>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>

#include "app/HelpPages.h"
#include "app/QtTranslations.h"
#include "app/TAboutBox.h"
#include "app/TFrm_Wiz.h"
#include "app/WindowPlacement.h"
#include "jobs/TDownList.h"
#include "jobs/TFrm_del.h"
#include "lists/TFrm_Wait.h"
#include "app/TFrm_Main.h"
#include "platform/DateTime.h"
#include "service/ConfigInfo.h"
#include "support/TempFolder.h"
#include "ui_TFrm_Main.h"
#include "widgets/ClickLabel.h"
#include "widgets/Dialogs.h"

namespace {

// Answers every dialog as told and remembers what was asked.
struct DialogScript {
    bool confirmAnswer = false;
    QStringList asked;  // "message: ..." / "confirm: ..."
    DialogScript() {
        // The responder is process-wide, so only one DialogScript should exist at a time; it
        // captures this, so the script must stay alive while any dialog can be raised.
        Dialogs::SetResponder([this](const Dialogs::Request& r) {
            Dialogs::Answer a;
            if (r.kind == Dialogs::Kind::Confirm) {
                asked << "confirm: " + r.text;
                // Confirm questions get the scripted answer; every other kind of request is
                // accepted, so a message never blocks the code under test.
                a.accepted = confirmAnswer;
            } else {
                asked << "message: " + r.text;
                a.accepted = true;
            }
            return a;
        });
    }
    // Clearing the responder here keeps the captured this from being called after the script is
    // gone, which is why each test scopes its script inside the test body.
    ~DialogScript() { Dialogs::SetResponder({}); }
};

}  // namespace

// Each test slot gets its own window and folder through init and cleanup, so settings written by
// one test never reach the next.
class ShellWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempFolder> dir;
    // Declared after dir, so it is destroyed first and the window never outlives the folder it was
    // pointed at.
    std::unique_ptr<TFrm_Main> f;

    // A window created the way the program creates it, its folder a fresh temporary one.
    void NewWindow() {
        // The old window goes before its folder is replaced, so it is never left working against a
        // folder that has already been removed.
        f.reset();
        dir = std::make_unique<TempFolder>();
        f = std::make_unique<TFrm_Main>();
        // The path is copied into the lambda so the hook keeps working whatever later happens to
        // the dir pointer.
        const std::string appDir = dir->Path();
        f->locateAppDir = [appDir] { return appDir; };
        // A shown window starts its start-up sequence half a second after activation: keep it
        // from opening the real wizard.
        f->networkPresent = [] { return true; };
        f->showWizard = [] { return false; };
        // FormCreate runs only after the hooks are in place, because it asks locateAppDir for the
        // folder (a throwing hook surfaces as a message, as formCreateStopsAtAFailingStep shows).
        f->FormCreate();
    }

private slots:
    void init() { NewWindow(); }
    void cleanup() {
        f.reset();
        dir.reset();
    }

    void formHasEveryControlUnderItsName() {
        const char* names[] = {
            "tlb1",   "btn_AddDown", "btn_Pause", "btn_DelTask", "btn_Opt",   "edt_dir", "btn_Borw",   "btnAbout",
            "pbar",   "btn_exit",    "pnl1",      "grp1",        "rg_type",   "grp2",    "edt_search", "btn_search",
            "pgc1",   "ts_Down",     "nb1",       "lv_top",      "lv_Search", "grp3",    "lv_down",    "grp6",
            "mmo1",   "ts_Play",     "grp4",      "lv_list",     "pnl3",      "pb1",     "tlb2",       "btn_play",
            "btn_ps", "btn_st",      "btn_prv",   "btn_Next",    "btn_loop",  "btn_ran", "btn_sd",     "tbar1",
            "pnl4",   "pbox",        "mp1",       "pnl2",        "grp5",      "pb2",     "ts_Flash",   "wb1",
            "stat1",  "mm1",         "mmo2",      "pm_down",     "pm_job",    "pm_list", "pm2",        "pm3"};
        // The name doubles as the failure text, so a missing control is reported by name rather
        // than as a bare failure.
        for (const char* name : names) QVERIFY2(f->findChild<QWidget*>(name), name);
        QCOMPARE(f->windowTitle(), QStringLiteral("Vorlo音乐批量下载  Ver:1.0   Beta 3"));
        QCOMPARE(f->Form().pgc1->tabText(1), QStringLiteral(" 音乐播放 "));
        QCOMPARE(f->Form().rg_type->ItemIndex(), 0);
        QVERIFY(f->Form().edt_dir->isReadOnly());
        QCOMPARE(f->Form().tbar1->maximum(), 65535);

        // Tool bar order, separators as empty names.
        QStringList order;
        // Separators are recorded as empty strings, so the comparison below checks where the
        // separators sit as well as the order of the buttons.
        for (QAction* a : f->Form().tlb1->actions()) {
            QWidget* w = f->Form().tlb1->widgetForAction(a);
            order << (a->isSeparator() ? QString() : w->objectName());
        }
        QCOMPARE(order, (QStringList{"btn_AddDown", "btn_Pause", "btn_DelTask", "", "btn_Opt", "", "edt_dir",
                                     "btn_Borw", "", "btnAbout", "pbar", "", "btn_exit"}));
        // isVisibleTo looks at the bar's own hidden flag relative to the window, which works even
        // though the window itself is not shown here.
        QVERIFY(!f->Form().pbar->isVisibleTo(f.get()));

        // Column captions and widths of the download list, which get their columns with the job rows.
        TJobList jobs(ConfigInfo);
        // Constructing the download list on lv_down gives the view its model and columns; jobs and
        // downloads stay in scope until the checks below have run.
        TDownList downloads(&jobs, f->Form().lv_down, f->Form().mmo1, nullptr);
        QTreeView* lv = f->Form().lv_down;
        QCOMPARE(lv->model()->columnCount(), 8);
        QCOMPARE(lv->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("当前下载地址"));
        const int widths[] = {150, 80, 50, 70, 70, 70, 150, 100};
        // widths[i] belongs to column i, eight columns in all, matching the count checked above.
        for (int i = 0; i < 8; ++i) QCOMPARE(lv->columnWidth(i), widths[i]);
        QCOMPARE(f->Form().lv_top->selectionMode(), QAbstractItemView::ExtendedSelection);
        // The song lists keep their widths over their models (a model set later would reset them).
        QCOMPARE(f->Form().lv_top->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("搜索地址"));
        QCOMPARE(f->Form().lv_top->columnWidth(3), 250);
        QCOMPARE(f->Form().lv_Search->columnWidth(6), 200);

        // Chart labels carry their chart number.
        const std::vector<TClickLabel*> labels = f->ChartLabels();
        QCOMPARE(labels.size(), size_t(10));
        QCOMPARE(labels[9]->text(), QStringLiteral("热门Flash"));
        // Each label's Tag equals its position, 0 to 9, so a click can be mapped to its chart.
        for (int n = 0; n < 10; ++n) QCOMPARE(labels[size_t(n)]->Tag(), n);

        // Actions: caption, key and picture.
        QCOMPARE(f->Form().Act_Down->text(), QStringLiteral("添加下载任务(&A)"));
        QCOMPARE(f->Form().Act_Down->shortcut(), QKeySequence("Ctrl+Alt+A"));
        QCOMPARE(f->Form().Act_Exit->toolTip(), QStringLiteral("退出系统"));
        QVERIFY(!f->Form().Act_Next->icon().isNull());
        QVERIFY(f->Form().N8->isChecked() && f->Form().N9->isChecked());
        // Only the listed indices of il1 are required to hold a picture; the index is the failure
        // text so the missing one is named.
        for (int i : {0, 1, 2, 3, 4, 5, 6, 8, 10, 12, 13, 14, 15, 16, 17, 18})
            QVERIFY2(!f->il1.Icon(i).isNull(), qPrintable(QString::number(i)));
        QCOMPARE(f->il3.Count(), 6);
        // At least four pictures, because minimizeGoesToTheTray uses il2 index 3 as the still tray
        // icon.
        QVERIFY(f->il2.Count() >= 4);
    }

    void actionKeysWorkAnywhereAndPopupKeysOnlyOnTheirList() {
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QSignalSpy del(f->Form().Act_Del, &QAction::triggered);

        f->Form().edt_search->setFocus();
        // Ctrl+Alt+D triggers Act_Del even with focus in the search box, while the plain Delete
        // key there must not, so the count goes 1, 1, then 2 on the song list.
        QTest::keyClick(f->Form().edt_search, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(del.count(), 1);
        QTest::keyClick(f->Form().edt_search, Qt::Key_Delete);
        QCOMPARE(del.count(), 1);

        // lv_list lives on page 1 of pgc1, which must be current before the list can take focus
        // and receive the key.
        f->Form().pgc1->setCurrentIndex(1);
        f->Form().lv_list->setFocus();
        QTest::keyClick(f->Form().lv_list, Qt::Key_Delete);
        QCOMPARE(del.count(), 2);
    }

    void viewToggles() {
        f->show();
        // N8 and N9 start checked, so the first trigger hides the status bar and the panel; the
        // third trigger, N8 again, shows the status bar once more.
        f->Form().N8->trigger();
        QVERIFY(!f->Form().stat1->isVisible());
        f->Form().N9->trigger();
        QVERIFY(!f->Form().pnl1->isVisible());
        f->Form().N8->trigger();
        QVERIFY(f->Form().stat1->isVisible());
    }

    // The help page ships with the program, with the sections the help menu opens.
    void helpMenuOpensTheShippedPageAtItsSections() {
        const QString file = HelpPages::HelpFile();
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        // The shipped page is searched as plain text for the anchors and strings that the help
        // menu and the page's own content depend on.
        const std::string page = TempFolder::Read(file.toStdString());
        for (const char* anchor : {"id=\"updates\"", "id=\"feedback\"", "id=\"files\"", "config.ini", "Ctrl+Alt+A"})
            QVERIFY2(page.find(anchor) != std::string::npos, anchor);

        QList<QUrl> opened;
        // Replacing openUrl keeps any browser from starting; returning true tells the window the
        // page was opened.
        f->openUrl = [&](const QUrl& url) {
            opened << url;
            return true;
        };
        DialogScript dialogs;
        f->Form().Faq->trigger();
        f->Form().K1->trigger();
        // Faq opens the page itself, K1 opens it at the updates section and N3 at the feedback
        // section, in that order.
        f->Form().N3->trigger();
        QCOMPARE(opened.size(), 3);
        QCOMPARE(opened[0], QUrl::fromLocalFile(file));
        QCOMPARE(opened[1].fragment(), QStringLiteral("updates"));
        QCOMPARE(opened[2].fragment(), QStringLiteral("feedback"));
        QCOMPARE(opened[2].toLocalFile(), file);
        // A successful open shows no dialog at all.
        QVERIFY(dialogs.asked.isEmpty());
    }

    void helpWithoutABrowserSaysWhereThePageIs() {
        DialogScript dialogs;
        // A failed open makes K1 raise one message that names the help file, so the user can still
        // find it.
        f->openUrl = [](const QUrl&) { return false; };
        f->Form().K1->trigger();
        QCOMPARE(dialogs.asked.size(), 1);
        QVERIFY2(dialogs.asked[0].contains(HelpPages::HelpFile()), qPrintable(dialogs.asked[0]));

        // With no help file found, the message changes to the not-found text instead of naming a
        // path.
        f->helpFile = [] { return QString(); };  // not installed and no source tree
        f->Form().Faq->trigger();
        QCOMPARE(dialogs.asked.size(), 2);
        QVERIFY2(dialogs.asked[1].contains("找不到帮助文件"), qPrintable(dialogs.asked[1]));
    }

    void formCreateStopsAtAFailingStep() {
        // The fixture window is dropped so that w is the only main window while FormCreate fails.
        f.reset();
        auto w = std::make_unique<TFrm_Main>();
        DialogScript dialogs;
        QSignalSpy scans(w.get(), &TFrm_Main::playListScanDue);
        w->locateAppDir = []() -> std::string { throw std::runtime_error("no program folder"); };
        w->FormCreate();
        // The exception text becomes the only message, no play-list scan is requested and the
        // title is never set, so nothing after the failing step runs.
        QCOMPARE(dialogs.asked, QStringList{"message: no program folder"});
        QCOMPARE(scans.count(), 0);
        QVERIFY(w->windowTitle() != TFrm_Main::TitleText());
    }

    // The freshness test decides whether the start-up refreshes the chart cache.
    void startupRefreshesOnlyAStaleOrMissingCache_data() {
        QTest::addColumn<double>("daysAgo");
        QTest::addColumn<bool>("top1");
        QTest::addColumn<bool>("refresh");
        // With UpdateTime 5, the rows expect a cache 5.5 days old to need no refresh and one 6.5
        // days old to need one; a LastTime in the future never triggers a refresh.
        QTest::newRow("days equal UpdateTime, Top1 there") << 5.5 << true << false;
        QTest::newRow("one day more") << 6.5 << true << true;
        QTest::newRow("LastTime in the future") << -40.0 << true << false;
        // A missing Top1 cache forces a refresh even when LastTime is now.
        QTest::newRow("Top1 missing") << 0.0 << false << true;
    }
    void startupRefreshesOnlyAStaleOrMissingCache() {
        QFETCH(double, daysAgo);
        QFETCH(bool, top1);
        QFETCH(bool, refresh);
        ConfigInfo.Show_Wiz = false;
        ConfigInfo.UpdateTime = 5;
        // LastTime is kept in days like Now(), so subtracting daysAgo moves it back that many
        // days.
        ConfigInfo.LastTime = Now() - daysAgo;
        // Top0 is always present; only Top1 varies, which makes it the file whose absence is
        // tested.
        dir->Write("Cache/Top0.ini", "[List]\n");
        if (top1) dir->Write("Cache/Top1.ini", "[List]\n");
        int refreshes = 0;
        bool barOnPanel = false;
        connect(f.get(), &TFrm_Main::startupRefreshDue, this, [&] {
            ++refreshes;
            // The flag records whether the progress bar was already moved onto the status bar at
            // the moment the refresh was requested.
            barOnPanel = f->Form().pbar->parentWidget() == f->Form().stat1;
        });
        // The timer handler is called directly rather than waited for; it must stop tmr1 so the
        // start-up sequence runs only once.
        f->tmr1Timer();
        QCOMPARE(refreshes, refresh ? 1 : 0);
        QCOMPARE(barOnPanel, refresh);
        QVERIFY(!f->tmr1.isActive());
    }

    void startupRunsOnceAfterTheFirstActivation() {
        ConfigInfo.Show_Wiz = true;
        int wizards = 0;
        f->showWizard = [&] {
            ++wizards;
            return false;
        };
        f->show();
        QVERIFY(f->tmr1.isActive());
        // Showing the window starts tmr1 and the wizard follows within the timeout; the later
        // activations must not restart it.
        QTRY_COMPARE_WITH_TIMEOUT(wizards, 1, 10000);
        // Activated again (after another program had the focus), hidden and shown again.
        f->FormActivate();
        f->hide();
        f->show();
        QVERIFY(!f->tmr1.isActive());
        // 700 ms is longer than the half-second start-up delay, so a restarted sequence would have
        // had time to show the wizard again.
        QTest::qWait(700);
        QCOMPARE(wizards, 1);
    }

    void noNetworkAsksToExitAndGoesOnWhenDeclined() {
        DialogScript dialogs;
        ConfigInfo.Show_Wiz = true;
        int wizards = 0;
        // No network raises the message first, then the exit question; the script declines it by
        // default, so the sequence carries on to the wizard.
        f->networkPresent = [] { return false; };
        f->showWizard = [&] {
            ++wizards;
            return false;
        };
        f->tmr1Timer();
        QCOMPARE(dialogs.asked, (QStringList{"message: 程序检测到你的电脑未接入互联网,请检查网络设置。",
                                             "confirm: 你确定要退出吗？"}));
        QCOMPARE(wizards, 1);
        QVERIFY(!f->Closing());
    }

    void finishedWizardReloadsTheSettings() {
        ConfigInfo.Show_Wiz = true;
        dir->Write("config.ini", "[Config]\nUpdateTime=17\nShow_Wiz=0\n");
        // A finished wizard makes the start-up reread config.ini from the app folder, which is why
        // UpdateTime becomes 17.
        f->showWizard = [] { return true; };
        f->tmr1Timer();
        QCOMPARE(ConfigInfo.UpdateTime, 17);
    }

    void exitQuestionNoChangesNothingYesSaves() {
        DialogScript dialogs;
        QSignalSpy ended(f.get(), &TFrm_Main::Ended);
        f->show();
        // A changed choice gives the save something to check: Default_Type=2 in the written file.
        f->Form().rg_type->SetItemIndex(2);

        dialogs.confirmAnswer = false;
        f->Form().Act_Exit->trigger();
        QCOMPARE(dialogs.asked, QStringList{"confirm: 你确定要退出吗？"});
        QVERIFY(f->isVisible());
        // Declining leaves no config.ini, no Ended signal, and the window still alive.
        QVERIFY(!std::filesystem::exists(dir->File("config.ini")));
        QCOMPARE(ended.count(), 0);
        QVERIFY(TFrm_Main::Alive());

        dialogs.confirmAnswer = true;
        f->close();
        QCOMPARE(ended.count(), 1);
        // Accepting emits Ended exactly once, clears the Alive flag and writes the settings.
        QVERIFY(!TFrm_Main::Alive());
        const std::string ini = TempFolder::Read(dir->File("config.ini"));
        QVERIFY(ini.find("Default_Type=2") != std::string::npos);
    }

    void exitQuestionTellsHowManyDownloadsRun_data() {
        QTest::addColumn<int>("running");
        QTest::addColumn<QString>("question");
        QTest::newRow("none") << 0 << "你确定要退出吗？";
        // The running-job count is appended to the question only when it is above zero.
        QTest::newRow("three") << 3 << "你确定要退出吗？（有 3 个任务正在下载）";
    }
    void exitQuestionTellsHowManyDownloadsRun() {
        QFETCH(int, running);
        QFETCH(QString, question);
        DialogScript dialogs;
        f->SetRunningJobs(running);
        f->show();
        f->Form().Act_Exit->trigger();
        QCOMPARE(dialogs.asked, QStringList{"confirm: " + question});
        QVERIFY(f->isVisible());
    }

    void exitIsAbandonedWhenTheSettingsCannotBeWritten() {
        DialogScript dialogs;
        dialogs.confirmAnswer = true;
        QSignalSpy ended(f.get(), &TFrm_Main::Ended);
        // The folder handed to SetAppDir is placed under this regular file, so every settings
        // write fails.
        const std::string blocker = dir->Write("file", "x");
        SetAppDir(blocker + "/");  // a folder inside a file: nothing can be written there
        f->show();
        f->close();
        QCOMPARE(ended.count(), 0);
        QVERIFY(f->isVisible());
        // The exit question comes first, then the write error; the close is abandoned, so Ended is
        // never emitted and the window stays visible.
        QCOMPARE(dialogs.asked.size(), 2);
        QVERIFY(dialogs.asked[1].startsWith("message: Unable to write to"));
    }

    // A termination signal or the session's end: no question, the settings saved when they can be,
    // and the program ends either way, also while the exit question is up; the close the quit
    // then sends is accepted.
    void sessionEndExitsWithoutTheQuestion_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("settings written") << "writable";
        QTest::newRow("settings cannot be written") << "unwritable";
        QTest::newRow("exit question up") << "asking";
    }
    void sessionEndExitsWithoutTheQuestion() {
        QFETCH(QString, when);
        QStringList asked;
        Dialogs::SetResponder([&](const Dialogs::Request& r) {
            asked << r.text;
            if (r.kind == Dialogs::Kind::Confirm)
                f->EndSession();  // the signal comes while the question waits; it is then closed
            return Dialogs::Answer{};
        });
        QSignalSpy ended(f.get(), &TFrm_Main::Ended);
        f->show();
        f->Form().rg_type->SetItemIndex(2);
        if (when == "unwritable") SetAppDir(dir->Write("file", "x") + "/");
        if (when == "asking")
            f->close();
        else
            f->EndSession();
        Dialogs::SetResponder({});

        // Only the asking row raises the exit question; the other rows end without any dialog.
        QCOMPARE(asked, when == "asking" ? QStringList{QStringLiteral("你确定要退出吗？")} : QStringList{});
        QCOMPARE(ended.count(), 1);
        QVERIFY(!TFrm_Main::Alive());
        // After the session end, a further close is accepted rather than asked again.
        QVERIFY(f->close());
        const std::string ini = TempFolder::Read(dir->File("config.ini"));
        // The settings are written in every row except the one where the folder cannot be written.
        QCOMPARE(ini.find("Default_Type=2") != std::string::npos, when != "unwritable");
    }

    void aboutBoxShowsTheVersionOncePerShowing() {
        QStringList seen;
        for (int i = 0; i < 2; ++i) {
            // The zero-delay timer fires inside the modal loop started by the trigger, so it finds
            // the About box as the active modal widget and closes it with OK.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                seen << box->Version->text();
                box->OKButton->click();
            });
            f->Form().Act_About->trigger();
        }
        QCOMPARE(seen, (QStringList{"Version: 1.0", "Version: 1.0"}));
        // The box is not left behind as a child of the window after each showing.
        QVERIFY(!f->findChild<TAboutBox*>());
    }

    void minimizeGoesToTheTray() {
        f->trayAvailable = [] { return true; };
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QVERIFY(!f->trycn1->isVisible());

        // No download: the still picture 3.
        f->setWindowState(Qt::WindowMinimized);
        QVERIFY(f->trycn1->isVisible());
        // Comparing cache keys checks that the tray shows exactly il2's picture 3, not just some
        // icon.
        QCOMPARE(f->trycn1->icon().cacheKey(), f->il2.Icon(3).cacheKey());
        QVERIFY(!f->trayCycle.isActive());
        QTRY_VERIFY(!f->isVisible());

        // Restore from the tray.
        f->S4Click();
        QVERIFY(f->isVisible());
        QVERIFY(!f->isMinimized());
        QVERIFY(!f->trycn1->isVisible());

        // Downloads running: the pictures cycle, and keep cycling from then on.
        f->SetRunningJobs(2);
        f->setWindowState(Qt::WindowMinimized);
        QVERIFY(f->trayCycle.isActive());
        const qint64 first = f->trycn1->icon().cacheKey();
        // The key changing over time shows the cycle timer really swaps the pictures.
        QTRY_VERIFY(f->trycn1->icon().cacheKey() != first);
        f->S4Click();
        f->SetRunningJobs(0);
        f->setWindowState(Qt::WindowMinimized);
        // Even with no running jobs now, the cycle stays active once it has started.
        QVERIFY(f->trayCycle.isActive());
    }

    // No tray: the window stays on the task bar, minimised; a tray that turns up later is used.
    void minimizeWithoutATrayKeepsTheWindowOnTheTaskBar() {
        bool tray = false;
        // The lambda reads tray by reference, so switching it mid-test changes what the window
        // sees at its next minimise.
        f->trayAvailable = [&] { return tray; };
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->setWindowState(Qt::WindowMinimized);
        // A short wait gives any hide the chance to happen before checking that the window stayed
        // visible.
        QTest::qWait(50);
        QVERIFY(f->isVisible());
        QVERIFY(f->isMinimized());
        QVERIFY(!f->trycn1->isVisible());

        // The window is restored first so that the next minimise is a real state change the window
        // reacts to.
        f->setWindowState(Qt::WindowNoState);
        tray = true;
        f->setWindowState(Qt::WindowMinimized);
        QVERIFY(f->trycn1->isVisible());
        QTRY_VERIFY(!f->isVisible());
    }

    void trayExitAsksLikeEveryClose() {
        DialogScript dialogs;
        f->trayAvailable = [] { return true; };
        f->show();
        f->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!f->isVisible());
        f->Form().A4->trigger();
        QCOMPARE(dialogs.asked, QStringList{"confirm: 你确定要退出吗？"});
    }

    void progressBarSitsOnStatusPanelOne() {
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // The panel rectangle is only known after the window is laid out, so the test waits for it
        // before placing the bar.
        QTRY_VERIFY(!f->ProgressPanelRect.isNull());
        f->PlaceProgressBar();
        QCOMPARE(f->Form().pbar->parentWidget(), static_cast<QWidget*>(f->Form().stat1));
        // The bar is moved onto stat1 at exactly the panel rectangle but stays hidden until
        // something shows it.
        QCOMPARE(f->Form().pbar->geometry(), f->ProgressPanelRect);
        QVERIFY(!f->Form().pbar->isVisible());
        QCOMPARE(f->ProgressPanelRect.width(), 200);
    }

    void postedMessagesReachTheirHandlers() {
        QList<QPair<intptr_t, intptr_t>> got;
        f->SetMessageHandler(WM_USER + 102, [&](intptr_t w, intptr_t l) { got.append({w, l}); });
        PostWindowMessage(f.get(), WM_USER + 102, 3, 1);
        PostWindowMessage(f.get(), WM_USER + 102, 4, 0);
        // Posted messages are delivered through the event loop, so the test waits; they arrive in
        // posting order with their two arguments intact.
        QTRY_COMPARE(got.size(), 2);
        QCOMPARE(got[0], (QPair<intptr_t, intptr_t>(3, 1)));
        QCOMPARE(got[1], (QPair<intptr_t, intptr_t>(4, 0)));
    }

    // Size, place and splitters survive an exit and a new start; a splitter on a page never shown
    // has no real sizes and keeps the sizes saved before.
    void windowPlacementIsKeptAcrossStarts() {
        DialogScript dialogs;
        dialogs.confirmAnswer = true;
        // Splitter3 belongs to a page that is never shown before the close, so its saved sizes
        // must be written back unchanged.
        dir->Write("config.ini", "[Window]\nSplitter3=100,40,150\n");
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The offsets keep the rectangle inside the available screen, so it fits and is restored
        // exactly as placed.
        const QRect placed(screen.left() + 30, screen.top() + 20, 700, 470);
        f->setGeometry(placed);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->Form().spl1->setSizes({240, 456});
        const QList<int> spl1 = f->Form().spl1->sizes();
        f->close();
        QVERIFY(f->Closing());
        const std::string ini = TempFolder::Read(dir->File("config.ini"));
        QVERIFY2(ini.find("Width=700") != std::string::npos, ini.c_str());
        QVERIFY2(ini.find("Splitter3=100,40,150") != std::string::npos, ini.c_str());

        // The next start, in the same folder.
        auto next = std::make_unique<TFrm_Main>();
        const std::string appDir = dir->Path();
        next->locateAppDir = [appDir] { return appDir; };
        next->FormCreate();
        // The geometry is applied in FormCreate, before the window is ever shown.
        QCOMPARE(next->geometry(), placed);
        next->show();
        QVERIFY(QTest::qWaitForWindowExposed(next.get()));
        QCOMPARE(next->Form().spl1->sizes(), spl1);
        next->Form().pgc1->setCurrentIndex(1);
        QTRY_VERIFY(next->Form().spl3->isVisible());
        const QList<int> spl3 = next->Form().spl3->sizes();
        // After its page is shown, spl3 keeps the proportions of 100,40,150: the middle pane
        // smallest and the first below the third.
        QVERIFY2(spl3[1] < spl3[0] && spl3[0] < spl3[2], qPrintable(QString::number(spl3[0])));
    }

    void savedGeometryIsUsedOnlyWhereItFits_data() {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("used");
        // The screens are 1366x738 at the origin and 1920x1050 directly to its right; the minimum
        // size is 300x200.
        const QRect left(0, 0, 1366, 738), right(1366, 0, 1920, 1050);
        QTest::newRow("inside the first screen") << QRect(10, 10, 800, 500) << QRect(10, 10, 800, 500);
        QTest::newRow("inside the second screen") << QRect(1500, 100, 1200, 900) << QRect(1500, 100, 1200, 900);
        QTest::newRow("off every screen: size kept, centred")
            << QRect(5000, 5000, 800, 500) << QRect(QPoint(283, 119), QSize(800, 500));
        QTest::newRow("across both screens: centred on the first it fits")
            << QRect(1000, 100, 800, 500) << QRect(QPoint(283, 119), QSize(800, 500));
        QTest::newRow("larger than the first, fits the second")
            << QRect(-50, 0, 1600, 900) << QRect(QPoint(1526, 75), QSize(1600, 900));
        // An empty result means the saved geometry is unusable and the default placement is kept.
        QTest::newRow("larger than every screen") << QRect(0, 0, 2000, 1200) << QRect();
        QTest::newRow("below the minimum") << QRect(10, 10, 50, 40) << QRect();
        QTest::newRow("nothing saved") << QRect() << QRect();
    }
    void savedGeometryIsUsedOnlyWhereItFits() {
        QFETCH(QRect, saved);
        QFETCH(QRect, used);
        const QList<QRect> screens{QRect(0, 0, 1366, 738), QRect(1366, 0, 1920, 1050)};
        QCOMPARE(UsableGeometry(saved, screens, QSize(300, 200)), used);
    }

    void unusableSavedValuesLeaveTheDefaults() {
        // Every value is unusable: Left far off screen, Width far too large, a non-number in
        // Splitter1, two sizes for a three-pane splitter and all zeros in Splitter3.
        dir->Write("config.ini",
                   "[Window]\nLeft=-9000\nTop=0\nWidth=99999\nHeight=400\nSplitter1=1,x\n"
                   "Splitter2=10,20\nSplitter3=0,0,0\n");
        auto w = std::make_unique<TFrm_Main>();
        const std::string appDir = dir->Path();
        w->locateAppDir = [appDir] { return appDir; };
        // The sizes are taken before FormCreate so they can be compared with what the bad saved
        // values leave behind.
        const QList<int> spl2 = w->Form().spl2->sizes();
        w->FormCreate();
        const QRect screen = w->screen()->availableGeometry();
        QVERIFY2(screen.contains(w->frameGeometry().center()), "centred on the screen");
        QVERIFY(w->width() < 99999);
        QCOMPARE(w->Form().spl2->sizes(), spl2);  // two sizes for a splitter of three
    }

    // A 768-pixel screen at 1.5x scaling leaves 512 logical pixels, less a panel and the title bar.
    void windowFitsASmallScreen() {
        // The limits come from the small-screen arithmetic above: the minimum must fit 900x460.
        QVERIFY2(f->minimumSize().height() <= 460, qPrintable(QString::number(f->minimumSize().height())));
        QVERIFY2(f->minimumSize().width() <= 900, qPrintable(QString::number(f->minimumSize().width())));
        f->resize(900, 460);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QCOMPARE(f->height(), 460);
        // The status bar must still end inside the window at the smallest height.
        QVERIFY(f->Form().stat1->geometry().bottom() < f->height());
    }

    // Dialogs offer no minimise or maximise button.
    void dialogsHaveNoMinMaxButtons() {
        TFrm_Wiz wizard(f.get());
        TAboutBox about(f.get());
        TFrm_del deleteDialog(f.get());
        TFrm_Wait wait(f.get());  // frameless: no button at all
        const QList<QWidget*> dialogs{&wizard, &about, &deleteDialog, &wait};
        for (QWidget* d : dialogs) {
            d->show();
            // The flags are read from the native window handle, which exists only after show.
            const Qt::WindowFlags flags = d->windowHandle()->flags();
            QVERIFY2(!(flags & Qt::WindowMinMaxButtonsHint), d->metaObject()->className());
            // The wait window is frameless, so it alone is excused from having a close button.
            QVERIFY2(d == &wait || (flags & Qt::WindowCloseButtonHint), d->metaObject()->className());
            d->hide();
        }
    }

    // Qt's standard buttons and dialogs speak Chinese whatever the locale (the test runs under C).
    void standardDialogsAreChinese() {
        // It returns false when the translation file cannot be loaded, which fails the test with
        // the package name.
        QVERIFY2(InstallChineseQtTranslations(*qApp), "qtbase_zh_CN.qm (qt6-translations-l10n) is missing");
        QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Ok |
                                 QDialogButtonBox::Cancel);
        const QDialogButtonBox::StandardButton kinds[] = {QDialogButtonBox::Yes, QDialogButtonBox::No,
                                                          QDialogButtonBox::Ok, QDialogButtonBox::Cancel};
        for (auto kind : kinds) {
            const QString text = buttons.button(kind)->text();
            // The range matches any CJK unified ideograph, so each button text must contain at
            // least one Chinese character.
            QVERIFY2(text.contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]")), qPrintable(text));
        }
        QColorDialog colours;
        QVERIFY2(colours.windowTitle().contains(QStringLiteral("颜色")), qPrintable(colours.windowTitle()));
        QFontDialog fonts;
        QVERIFY2(fonts.windowTitle().contains(QStringLiteral("字体")), qPrintable(fonts.windowTitle()));
    }
};

// QTEST_MAIN builds the QApplication and runs every private slot, calling init before and cleanup
// after each one.
QTEST_MAIN(ShellWindowTest)
#include "shell_window_qtest.moc"
