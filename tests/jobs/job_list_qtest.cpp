// The job list on screen with real widgets: delete and delete all with the confirmation dialog and
// the lock of resolving rows, the popup, the log in the memo, the play list hand-over, and job
// creation from the selected rows of the song list on screen.
#include <QApplication>
#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <condition_variable>
#include <mutex>

#include "JobServerPages.h"
#include "JobTestKit.h"
#include "jobs/TDownList.h"
#include "jobs/TFrm_del.h"
#include "jobs/TJobCreation.h"

using namespace jobtest;

class JobListTest : public QObject {
    Q_OBJECT
    TempFolder* dir = nullptr;
    FixtureHttpServer* server = nullptr;
    TJobList* jobs = nullptr;
    QTreeWidget* lv_down = nullptr;
    QPlainTextEdit* mmo1 = nullptr;
    TFrm_del* frm_del = nullptr;
    TDownList* list = nullptr;
    uint64_t rowId = 0;
    // Holds the query pages of resolving jobs until the test lets them go.
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool gateOpen = false;

    QPushButton* Button(const char* name) const { return frm_del->findChild<QPushButton*>(name); }
    // Answers the next showing of the delete dialog: "ok", "cancel" or "close" (the close box).
    void Answer(const QString& how)
    {
        QTimer::singleShot(0, frm_del, [this, how] {
            if (how == "ok") Button("btn1")->click();
            else if (how == "cancel") Button("btn2")->click();
            else frm_del->close();
        });
    }
    TJob* FailedJob(const std::string& title)
    {
        std::string refusal;
        TJob* job = jobs->AddJob(SearchRow(title, server->Url("/missing/" + title)), ++rowId, true, 0, refusal);
        WaitFor([&] { return Ended(job); });
        return job;
    }
    TJob* ResolvingJob()
    {
        std::string refusal;
        TJob* job = jobs->AddJob(ChartRow("resolving", server->Url("/held/m?tn=x")), ++rowId, false, 0, refusal);
        WaitFor([&] { return job->Row.StateImage == jiClock; });
        return job;
    }
    QStringList Titles() const
    {
        QStringList t;
        for (int i = 0; i < lv_down->topLevelItemCount(); ++i) t << lv_down->topLevelItem(i)->text(0);
        return t;
    }

private slots:
    void init()
    {
        dir = new TempFolder;
        server = new FixtureHttpServer;
        UseTestSettings(dir->Path());
        gateOpen = false;
        server->Route("/held/m", [this](const FixtureRequest&) {
            std::unique_lock lock(gateMutex);
            gateChanged.wait(lock, [this] { return gateOpen; });
            return GbkPage("<html>none</html>");
        });
        jobs = new TJobList;
        lv_down = new QTreeWidget;
        lv_down->setColumnCount(8);
        mmo1 = new QPlainTextEdit;
        frm_del = new TFrm_del;
        list = new TDownList(jobs, lv_down, mmo1, frm_del);
    }
    void cleanup()
    {
        {
            std::lock_guard lock(gateMutex);
            gateOpen = true;
        }
        gateChanged.notify_all();
        delete list;
        delete jobs;
        DrainWorkers();
        delete frm_del;
        delete mmo1;
        delete lv_down;
        delete server;
        delete dir;
    }

    void deletingAResolvingRowIsRefused()
    {
        ResolvingJob();
        lv_down->topLevelItem(0)->setSelected(true);
        Answer("ok");
        list->D5Click();
        QVERIFY(frm_del->Confirmed);
        QCOMPARE(lv_down->topLevelItemCount(), 1);
        QVERIFY(jobs->JobAt(0));
    }

    void deleteRemovesTheSelectedJobAndItsSlot()
    {
        FailedJob("a");
        TJob* b = FailedJob("b");
        lv_down->topLevelItem(0)->setSelected(true);
        Answer("cancel");
        list->D5Click();
        QCOMPARE(lv_down->topLevelItemCount(), 2);
        Answer("ok");
        list->D5Click();
        QCOMPARE(Titles(), QStringList{"b"});
        QCOMPARE(jobs->JobAt(0), nullptr);
        QCOMPARE(jobs->JobAt(1), b);
    }

    void deleteAllKeepsTheResolvingRow_data()
    {
        QTest::addColumn<int>("selected");   // -1: none
        QTest::newRow("none selected") << -1;
        QTest::newRow("failed row selected") << 0;
        QTest::newRow("resolving row selected") << 2;
    }
    void deleteAllKeepsTheResolvingRow()
    {
        QFETCH(int, selected);
        FailedJob("f1");
        FailedJob("f2");
        ResolvingJob();
        FailedJob("f3");
        if (selected >= 0) lv_down->topLevelItem(selected)->setSelected(true);
        Answer("ok");
        list->A7Click();
        QCOMPARE(Titles(), QStringList{"resolving"});
        QCOMPARE(jobs->RunningJobs, 0);
    }

    void closeBoxDeletesNothingEvenAfterAConfirmedDeletion()
    {
        FailedJob("x");
        FailedJob("y");
        FailedJob("z");
        lv_down->topLevelItem(0)->setSelected(true);
        Answer("ok");
        list->D5Click();
        QCOMPARE(lv_down->topLevelItemCount(), 2);
        lv_down->topLevelItem(0)->setSelected(true);
        Answer("close");
        list->D5Click();
        QVERIFY(!frm_del->Confirmed);
        Answer("close");
        list->A7Click();
        QCOMPARE(Titles(), (QStringList{"y", "z"}));
    }

    // The files tick is the answer of one showing only: the job list and the play list share the
    // dialog, so a tick left over would delete files nobody asked to delete.
    void dialogStartsUntickedAndUnconfirmed()
    {
        auto* chk1 = frm_del->findChild<QCheckBox*>("chk1");
        QTimer::singleShot(0, frm_del, [this, chk1] {
            QVERIFY(!chk1->isChecked());
            chk1->setChecked(true);
            Button("btn1")->click();
        });
        QVERIFY(frm_del->Execute());
        QVERIFY(frm_del->DeleteFiles);
        QTimer::singleShot(0, frm_del, [this, chk1] {
            QVERIFY(!frm_del->Confirmed);
            QVERIFY(!chk1->isChecked());
            Button("btn2")->click();
        });
        QVERIFY(!frm_del->Execute());
        QCOMPARE(frm_del->windowTitle(), QString("删除任务"));
    }

    void popupEnablesByTheSelectedRow()
    {
        QAction p5, p6, k2, d5;
        list->pm_jobPopup(&p5, &p6, &k2, &d5);
        for (QAction* a : {&p5, &p6, &k2, &d5}) QVERIFY(!a->isEnabled());
        FailedJob("f");
        lv_down->topLevelItem(0)->setSelected(true);
        list->pm_jobPopup(&p5, &p6, &k2, &d5);
        for (QAction* a : {&p5, &p6, &k2, &d5}) QVERIFY(a->isEnabled());
        ResolvingJob();
        lv_down->clearSelection();
        lv_down->topLevelItem(1)->setSelected(true);
        p5.setEnabled(false);
        list->pm_jobPopup(&p5, &p6, &k2, &d5);
        QVERIFY(!d5.isEnabled());
        QVERIFY(!p5.isEnabled());   // left as it was
        QVERIFY(p6.isEnabled());
    }

    void selectingARowShowsItsLogAndLaterLinesOnlyOnReselect()
    {
        TJob* job = FailedJob("log");
        QTreeWidgetItem* item = lv_down->topLevelItem(0);
        list->lv_downSelectItem(item, true);
        QCOMPARE(mmo1->toPlainText().count('\n') + 1, static_cast<int>(job->Entry->Log.size()));
        QVERIFY(mmo1->toPlainText().endsWith("已经没有可用地址,任务结束。 "));
        job->PauseJob();
        QVERIFY(!mmo1->toPlainText().contains("任务暂停"));
        list->lv_downSelectItem(item, false);
        QVERIFY(!mmo1->toPlainText().contains("任务暂停"));
        list->lv_downSelectItem(item, true);
        QVERIFY(mmo1->toPlainText().endsWith("任务暂停"));
        QCOMPARE(item->icon(0).isNull(), true);   // no pictures given to this list
    }

    // The play list gets a finished song as its path; with auto-play the same path follows as the
    // song to play, once per song, and without it nothing is asked.
    void finishedSongIsHandedOnByItsPath()
    {
        QSignalSpy arrived(list, &TDownList::songArrived);
        QSignalSpy toPlay(list, &TDownList::arrivedSongToPlay);
        for (const char* name : {"/m/one.mp3", "/m/two.mp3"})
            server->Route(name, FixtureResponse::Text(Bytes(20000)));
        std::string refusal;
        ConfigInfo.AutoPlay = true;
        TJob* one = jobs->AddJob(SearchRow("one", server->Url("/m/one.mp3")), ++rowId, true, 0, refusal);
        QVERIFY(WaitFor([&] { return Ended(one); }));
        QCOMPARE(lv_down->topLevelItemCount(), 0);
        const QString onePath = QString::fromStdString(dir->File("one.mp3"));
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(arrived[0][0].toString(), onePath);
        QCOMPARE(toPlay.size(), 1);
        QCOMPARE(toPlay[0][0].toString(), onePath);

        ConfigInfo.AutoPlay = false;
        TJob* two = jobs->AddJob(SearchRow("two", server->Url("/m/two.mp3")), ++rowId, true, 0, refusal);
        QVERIFY(WaitFor([&] { return Ended(two); }));
        QCOMPARE(arrived.size(), 2);
        QCOMPARE(arrived[1][0].toString(), QString::fromStdString(dir->File("two.mp3")));
        QCOMPARE(toPlay.size(), 1);
    }

    void addDownloadTakesSelectedRowsOnceAndRefilledRowsAgain()
    {
        QStackedWidget nb1;
        auto* lv_top = new QTreeWidget;
        auto* lv_Search = new QTreeWidget;
        nb1.addWidget(lv_top);
        nb1.addWidget(lv_Search);
        nb1.setCurrentIndex(1);
        lv_Search->setSelectionMode(QAbstractItemView::SingleSelection);
        TSongSInfo results;
        server->Route("/m/s.mp3", FixtureResponse::Text(Bytes(20000)));
        results.Add(SearchRow("s", server->Url("/m/s.mp3")));
        TJobCreation creation(jobs, &nb1, lv_top, lv_Search);
        creation.searchRowOfItem = [&](QTreeWidgetItem* item) { return results[item->data(0, Qt::UserRole).toInt()]; };
        creation.formatItem = [] { return 1; };
        QString status;
        creation.showStatus = [&](const QString& s) { status = s; };

        creation.A5Click();   // nothing selected
        QCOMPARE(jobs->SlotCount(), 0);
        auto* item = new QTreeWidgetItem(lv_Search, QStringList{"s"});
        item->setData(0, Qt::UserRole, 0);
        item->setSelected(true);
        creation.A5Click();
        creation.A5Click();   // the row already has its job
        QCOMPARE(jobs->SlotCount(), 1);
        QCOMPARE(lv_down->topLevelItem(0)->text(2), QString("WMA"));
        QCOMPARE(results[0]->Type, static_cast<int>(stWma));
        QVERIFY(WaitFor([&] { return Ended(jobs->JobAt(0)); }));

        delete item;   // a new search fills the list with new rows
        auto* again = new QTreeWidgetItem(lv_Search, QStringList{"s"});
        again->setData(0, Qt::UserRole, 0);
        again->setSelected(true);
        creation.A5Click();
        QCOMPARE(jobs->SlotCount(), 2);

        results[0]->Addresses.clear();
        delete again;
        auto* third = new QTreeWidgetItem(lv_Search, QStringList{"s"});
        third->setData(0, Qt::UserRole, 0);
        third->setSelected(true);
        creation.A5Click();
        QCOMPARE(status, QString("未找到引用地址，任务添加失败。"));
        QCOMPARE(jobs->SlotCount(), 2);
        QVERIFY(WaitFor([&] { return Ended(jobs->JobAt(1)); }));
    }
};

QTEST_MAIN(JobListTest)
#include "job_list_qtest.moc"
