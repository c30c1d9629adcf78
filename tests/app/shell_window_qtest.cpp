// The main window on its own (no subsystem wired): the form, the start-up sequence, the exit,
// the About box and the tray.
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>

#include "app/TAboutBox.h"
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
    QStringList asked;   // "message: ..." / "confirm: ..."
    DialogScript() {
        Dialogs::SetResponder([this](const Dialogs::Request& r) {
            Dialogs::Answer a;
            if (r.kind == Dialogs::Kind::Confirm) {
                asked << "confirm: " + r.text;
                a.accepted = confirmAnswer;
            } else {
                asked << "message: " + r.text;
                a.accepted = true;
            }
            return a;
        });
    }
    ~DialogScript() { Dialogs::SetResponder({}); }
};

// Catches the help pages instead of starting a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

}  // namespace

class ShellWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempFolder> dir;
    std::unique_ptr<TFrm_Main> f;

    // A window created the way the program creates it, its folder a fresh temporary one.
    void NewWindow() {
        f.reset();
        dir = std::make_unique<TempFolder>();
        f = std::make_unique<TFrm_Main>();
        const std::string appDir = dir->Path();
        f->locateAppDir = [appDir] { return appDir; };
        // A shown window starts its start-up sequence half a second after activation: keep it
        // from opening the real wizard.
        f->networkPresent = [] { return true; };
        f->showWizard = [] { return false; };
        f->FormCreate();
    }

private slots:
    void init() { NewWindow(); }
    void cleanup() { f.reset(); dir.reset(); }

    void formHasEveryControlUnderItsName() {
        const char* names[] = {
            "tlb1", "btn_AddDown", "btn_Pause", "btn_DelTask", "btn_Opt", "edt_dir", "btn_Borw", "btnAbout",
            "pbar", "btn_exit", "pnl1", "grp1", "rg_type", "grp2", "edt_search", "btn_search", "pgc1",
            "ts_Down", "nb1", "lv_top", "lv_Search", "grp3", "lv_down", "grp6", "mmo1", "ts_Play", "grp4",
            "lv_list", "pnl3", "pb1", "tlb2", "btn_play", "btn_ps", "btn_st", "btn_prv", "btn_Next",
            "btn_loop", "btn_ran", "btn_sd", "tbar1", "pnl4", "pbox", "mp1", "pnl2", "grp5", "pb2",
            "ts_Flash", "wb1", "stat1", "mm1", "mmo2", "pm_down", "pm_job", "pm_list", "pm2", "pm3"};
        for (const char* name : names)
            QVERIFY2(f->findChild<QWidget*>(name), name);
        QCOMPARE(f->windowTitle(), QStringLiteral("Vorlo音乐批量下载  Ver:1.0   Beta 3"));
        QCOMPARE(f->ui->pgc1->tabText(1), QStringLiteral(" 音乐播放 "));
        QCOMPARE(f->ui->rg_type->ItemIndex(), 0);
        QVERIFY(f->ui->edt_dir->isReadOnly());
        QCOMPARE(f->ui->tbar1->maximum(), 65535);

        // Tool bar order, separators as empty names.
        QStringList order;
        for (QAction* a : f->ui->tlb1->actions()) {
            QWidget* w = f->ui->tlb1->widgetForAction(a);
            order << (a->isSeparator() ? QString() : w->objectName());
        }
        QCOMPARE(order, (QStringList{"btn_AddDown", "btn_Pause", "btn_DelTask", "", "btn_Opt", "", "edt_dir",
                                     "btn_Borw", "", "btnAbout", "pbar", "", "btn_exit"}));
        QVERIFY(!f->ui->pbar->isVisibleTo(f.get()));

        // Column captions and widths of the download list.
        QTreeWidget* lv = f->ui->lv_down;
        QCOMPARE(lv->columnCount(), 8);
        QCOMPARE(lv->headerItem()->text(6), QStringLiteral("当前下载地址"));
        const int widths[] = {150, 80, 50, 70, 70, 70, 150, 100};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(lv->columnWidth(i), widths[i]);
        QCOMPARE(f->ui->lv_top->selectionMode(), QAbstractItemView::ExtendedSelection);

        // Chart labels carry their chart number.
        const std::vector<TClickLabel*> labels = f->ChartLabels();
        QCOMPARE(labels.size(), size_t(10));
        QCOMPARE(labels[9]->text(), QStringLiteral("热门Flash"));
        for (int n = 0; n < 10; ++n)
            QCOMPARE(labels[size_t(n)]->Tag(), n);

        // Actions: caption, key and picture.
        QCOMPARE(f->ui->Act_Down->text(), QStringLiteral("添加下载任务(&A)"));
        QCOMPARE(f->ui->Act_Down->shortcut(), QKeySequence("Ctrl+Alt+A"));
        QCOMPARE(f->ui->Act_Exit->toolTip(), QStringLiteral("退出系统"));
        QVERIFY(!f->ui->Act_Next->icon().isNull());
        QVERIFY(f->ui->N8->isChecked() && f->ui->N9->isChecked());
        for (int i : {0, 1, 2, 3, 4, 5, 6, 8, 10, 12, 13, 14, 15, 16, 17, 18})
            QVERIFY2(!f->il1.Icon(i).isNull(), qPrintable(QString::number(i)));
        QCOMPARE(f->il3.Count(), 6);
        QVERIFY(f->il2.Count() >= 4);
    }

    void actionKeysWorkAnywhereAndPopupKeysOnlyOnTheirList() {
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QSignalSpy del(f->ui->Act_Del, &QAction::triggered);

        f->ui->edt_search->setFocus();
        QTest::keyClick(f->ui->edt_search, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(del.count(), 1);
        QTest::keyClick(f->ui->edt_search, Qt::Key_Delete);
        QCOMPARE(del.count(), 1);

        f->ui->pgc1->setCurrentIndex(1);
        f->ui->lv_list->setFocus();
        QTest::keyClick(f->ui->lv_list, Qt::Key_Delete);
        QCOMPARE(del.count(), 2);
    }

    void viewTogglesAndHelpPages() {
        f->show();
        f->ui->N8->trigger();
        QVERIFY(!f->ui->stat1->isVisible());
        f->ui->N9->trigger();
        QVERIFY(!f->ui->pnl1->isVisible());
        f->ui->N8->trigger();
        QVERIFY(f->ui->stat1->isVisible());

        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        f->ui->Faq->trigger();
        f->ui->K1->trigger();
        f->ui->N3->trigger();
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(catcher.opened.size(), 3);
        for (const QUrl& u : catcher.opened)
            QCOMPARE(u.scheme(), QStringLiteral("https"));
    }

    void formCreateStopsAtAFailingStep() {
        f.reset();
        auto w = std::make_unique<TFrm_Main>();
        DialogScript dialogs;
        bool scanned = false;
        w->createLyrics = [] { throw std::runtime_error("lyrics broke"); };
        w->scanPlayList = [&] { scanned = true; };
        w->FormCreate();
        QCOMPARE(dialogs.asked, QStringList{"message: lyrics broke"});
        QVERIFY(!scanned);
        QVERIFY(w->windowTitle() != TFrm_Main::TitleText());
    }

    // The freshness test decides whether the start-up refreshes the chart cache.
    void startupRefreshesOnlyAStaleOrMissingCache_data() {
        QTest::addColumn<double>("daysAgo");
        QTest::addColumn<bool>("top1");
        QTest::addColumn<bool>("refresh");
        QTest::newRow("days equal UpdateTime, Top1 there") << 5.5 << true << false;
        QTest::newRow("one day more") << 6.5 << true << true;
        QTest::newRow("LastTime in the future") << -40.0 << true << false;
        QTest::newRow("Top1 missing") << 0.0 << false << true;
    }
    void startupRefreshesOnlyAStaleOrMissingCache() {
        QFETCH(double, daysAgo);
        QFETCH(bool, top1);
        QFETCH(bool, refresh);
        ConfigInfo.Show_Wiz = false;
        ConfigInfo.UpdateTime = 5;
        ConfigInfo.LastTime = Now() - daysAgo;
        dir->Write("Cache/Top0.ini", "[List]\n");
        if (top1)
            dir->Write("Cache/Top1.ini", "[List]\n");
        int refreshes = 0;
        bool barOnPanel = false;
        f->startupChartRefresh = [&] {
            ++refreshes;
            barOnPanel = f->ui->pbar->parentWidget() == f->ui->stat1;
        };
        f->tmr1Timer();
        QCOMPARE(refreshes, refresh ? 1 : 0);
        QCOMPARE(barOnPanel, refresh);
        QVERIFY(!f->tmr1.isActive());
    }

    void startupRunsOnceAfterTheFirstActivation() {
        ConfigInfo.Show_Wiz = true;
        int wizards = 0;
        f->showWizard = [&] { ++wizards; return false; };
        f->show();
        QVERIFY(f->tmr1.isActive());
        QTRY_COMPARE_WITH_TIMEOUT(wizards, 1, 10000);
        // Activated again (after another program had the focus), hidden and shown again.
        f->FormActivate();
        f->hide();
        f->show();
        QVERIFY(!f->tmr1.isActive());
        QTest::qWait(700);
        QCOMPARE(wizards, 1);
    }

    void noNetworkAsksToExitAndGoesOnWhenDeclined() {
        DialogScript dialogs;
        ConfigInfo.Show_Wiz = true;
        int wizards = 0;
        f->networkPresent = [] { return false; };
        f->showWizard = [&] { ++wizards; return false; };
        f->tmr1Timer();
        QCOMPARE(dialogs.asked, (QStringList{"message: 程序检测到你的电脑未接入互联网,请检查网络设置。",
                                             "confirm: 你确定要退出吗？"}));
        QCOMPARE(wizards, 1);
        QVERIFY(!f->Closing());
    }

    void finishedWizardReloadsTheSettings() {
        ConfigInfo.Show_Wiz = true;
        dir->Write("config.ini", "[Config]\nUpdateTime=17\nShow_Wiz=0\n");
        f->showWizard = [] { return true; };
        f->startupChartRefresh = [] {};
        f->tmr1Timer();
        QCOMPARE(ConfigInfo.UpdateTime, 17);
    }

    void exitQuestionNoChangesNothingYesSaves() {
        DialogScript dialogs;
        QSignalSpy ended(f.get(), &TFrm_Main::Ended);
        f->show();
        f->ui->rg_type->SetItemIndex(2);

        dialogs.confirmAnswer = false;
        f->ui->Act_Exit->trigger();
        QCOMPARE(dialogs.asked, QStringList{"confirm: 你确定要退出吗？"});
        QVERIFY(f->isVisible());
        QVERIFY(!std::filesystem::exists(dir->File("config.ini")));
        QCOMPARE(ended.count(), 0);
        QVERIFY(TFrm_Main::Alive());

        dialogs.confirmAnswer = true;
        f->close();
        QCOMPARE(ended.count(), 1);
        QVERIFY(!TFrm_Main::Alive());
        const std::string ini = TempFolder::Read(dir->File("config.ini"));
        QVERIFY(ini.find("Default_Type=2") != std::string::npos);
    }

    void exitQuestionTellsHowManyDownloadsRun_data() {
        QTest::addColumn<int>("running");
        QTest::addColumn<QString>("question");
        QTest::newRow("none") << 0 << "你确定要退出吗？";
        QTest::newRow("three") << 3 << "你确定要退出吗？（有 3 个任务正在下载）";
    }
    void exitQuestionTellsHowManyDownloadsRun() {
        QFETCH(int, running);
        QFETCH(QString, question);
        DialogScript dialogs;
        f->runningJobCount = [running] { return running; };
        f->show();
        f->ui->Act_Exit->trigger();
        QCOMPARE(dialogs.asked, QStringList{"confirm: " + question});
        QVERIFY(f->isVisible());
    }

    void exitIsAbandonedWhenTheSettingsCannotBeWritten() {
        DialogScript dialogs;
        dialogs.confirmAnswer = true;
        QSignalSpy ended(f.get(), &TFrm_Main::Ended);
        const std::string blocker = dir->Write("file", "x");
        SetAppDir(blocker + "/");   // a folder inside a file: nothing can be written there
        f->show();
        f->close();
        QCOMPARE(ended.count(), 0);
        QVERIFY(f->isVisible());
        QCOMPARE(dialogs.asked.size(), 2);
        QVERIFY(dialogs.asked[1].startsWith("message: Unable to write to"));
    }

    void aboutBoxShowsTheVersionOncePerShowing() {
        QStringList seen;
        for (int i = 0; i < 2; ++i) {
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                seen << box->Version->text();
                box->OKButton->click();
            });
            f->ui->Act_About->trigger();
        }
        QCOMPARE(seen, (QStringList{"Version: 1.0", "Version: 1.0"}));
        QVERIFY(!f->findChild<TAboutBox*>());
    }

    void minimizeGoesToTheTray() {
        bool running = false;
        f->jobsRunning = [&] { return running; };
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QVERIFY(!f->trycn1->isVisible());

        // No download: the still picture 3.
        f->setWindowState(Qt::WindowMinimized);
        QVERIFY(f->trycn1->isVisible());
        QCOMPARE(f->trycn1->icon().cacheKey(), f->il2.Icon(3).cacheKey());
        QVERIFY(!f->trayCycle.isActive());
        QTRY_VERIFY(!f->isVisible());

        // Restore from the tray.
        f->S4Click();
        QVERIFY(f->isVisible());
        QVERIFY(!f->isMinimized());
        QVERIFY(!f->trycn1->isVisible());

        // Downloads running: the pictures cycle, and keep cycling from then on.
        running = true;
        f->setWindowState(Qt::WindowMinimized);
        QVERIFY(f->trayCycle.isActive());
        const qint64 first = f->trycn1->icon().cacheKey();
        QTRY_VERIFY(f->trycn1->icon().cacheKey() != first);
        f->S4Click();
        running = false;
        f->setWindowState(Qt::WindowMinimized);
        QVERIFY(f->trayCycle.isActive());
    }

    void trayExitAsksLikeEveryClose() {
        DialogScript dialogs;
        f->show();
        f->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!f->isVisible());
        f->ui->A4->trigger();
        QCOMPARE(dialogs.asked, QStringList{"confirm: 你确定要退出吗？"});
    }

    void progressBarSitsOnStatusPanelOne() {
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QTRY_VERIFY(!f->ProgressPanelRect.isNull());
        f->PlaceProgressBar();
        QCOMPARE(f->ui->pbar->parentWidget(), static_cast<QWidget*>(f->ui->stat1));
        QCOMPARE(f->ui->pbar->geometry(), f->ProgressPanelRect);
        QVERIFY(!f->ui->pbar->isVisible());
        QCOMPARE(f->ProgressPanelRect.width(), 200);
    }

    void postedMessagesReachTheirHandlers() {
        QList<QPair<intptr_t, intptr_t>> got;
        f->SetMessageHandler(WM_USER + 102, [&](intptr_t w, intptr_t l) { got.append({w, l}); });
        PostWindowMessage(f.get(), WM_USER + 102, 3, 1);
        PostWindowMessage(f.get(), WM_USER + 102, 4, 0);
        QTRY_COMPARE(got.size(), 2);
        QCOMPARE(got[0], (QPair<intptr_t, intptr_t>(3, 1)));
        QCOMPARE(got[1], (QPair<intptr_t, intptr_t>(4, 0)));
    }
};

QTEST_MAIN(ShellWindowTest)
#include "shell_window_qtest.moc"
