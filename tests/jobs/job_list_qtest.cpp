// The job list on screen with real widgets: the rows model and its once-a-frame announcements,
// delete and delete all with the confirmation dialog and the lock of resolving rows, the popup, the
// log in the memo, the play list hand-over, and job creation from the selected rows of the song list
// on screen.
#include <QApplication>
#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QCheckBox>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include <condition_variable>
#include <mutex>

#include "JobServerPages.h"
#include "JobTestKit.h"
#include "jobs/TDownList.h"
#include "jobs/TFrm_del.h"
#include "jobs/core/TJobCreation.h"

using namespace jobtest;

class JobListTest : public QObject {
    Q_OBJECT
    TempFolder* dir = nullptr;
    FixtureHttpServer* server = nullptr;
    TJobList* jobs = nullptr;
    QTreeView* lv_down = nullptr;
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
    void Answer(const QString& how) {
        QTimer::singleShot(0, frm_del, [this, how] {
            if (how == "ok")
                Button("btn1")->click();
            else if (how == "cancel")
                Button("btn2")->click();
            else
                frm_del->close();
        });
    }
    TJob* FailedJob(const std::string& title) {
        std::string refusal;
        TJob* job = jobs->AddJob(SearchRow(title, server->Url("/missing/" + title)), ++rowId, true, 0, refusal);
        WaitFor([&] { return Ended(job); });
        return job;
    }
    TJob* ResolvingJob() {
        std::string refusal;
        TJob* job = jobs->AddJob(ChartRow("resolving", server->Url("/held/m?tn=x")), ++rowId, false, 0, refusal);
        WaitFor([&] { return job->Row.StateImage == jiClock; });
        return job;
    }
    QStringList Titles() const {
        QStringList t;
        for (int i = 0; i < Rows(); ++i) t << Cell(i, jcTitle);
        return t;
    }
    int Rows() const { return lv_down->model()->rowCount(); }
    QString Cell(int row, int column) const { return lv_down->model()->index(row, column).data().toString(); }
    void Select(int row) const {
        lv_down->selectionModel()->select(lv_down->model()->index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

private slots:
    void init() {
        dir = new TempFolder;
        server = new FixtureHttpServer;
        UseTestSettings(dir->Path());
        gateOpen = false;
        server->Route("/held/m", [this](const FixtureRequest&) {
            std::unique_lock lock(gateMutex);
            gateChanged.wait(lock, [this] { return gateOpen; });
            return GbkPage("<html>none</html>");
        });
        jobs = new TJobList(ConfigInfo);
        lv_down = new QTreeView;
        mmo1 = new QPlainTextEdit;
        frm_del = new TFrm_del;
        list = new TDownList(jobs, lv_down, mmo1, frm_del);
    }
    void cleanup() {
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

    void rowsShowTheJobsTextsImagesAndHeaders() {
        JobListModel* model = jobs->Rows();
        QCOMPARE(lv_down->model(), model);
        QCOMPARE(model->columnCount(), int(jcColumnCount));
        QCOMPARE(model->headerData(jcAddress, Qt::Horizontal).toString(), QString("当前下载地址"));
        FailedJob("a");
        ResolvingJob();
        QCOMPARE(Titles(), (QStringList{"a", "resolving"}));
        QCOMPARE(model->index(0, 0).data(JobListModel::StateImageRole).toInt(), int(jiError));
        QCOMPARE(model->index(1, 0).data(JobListModel::StateImageRole).toInt(), int(jiClock));
        QVERIFY(!model->index(0, 0).data(Qt::DecorationRole).isValid());  // no pictures given yet
        QPixmap red(8, 8), blue(8, 8);
        red.fill(Qt::red);
        blue.fill(Qt::blue);
        QList<QIcon> images(jiQueued + 1);
        images[jiError] = QIcon(red);
        images[jiClock] = QIcon(blue);
        model->SetStateImages(images);
        QCOMPARE(model->index(0, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(), images[jiError].cacheKey());
        QCOMPARE(model->index(1, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(), images[jiClock].cacheKey());
        QVERIFY(!model->index(0, 1).data(Qt::DecorationRole).isValid());  // the picture is column 0's
    }

    // Many changes within a frame make one announcement spanning the changed rows, after the
    // frame; a row that leaves before then is not announced, and goes with that frame showing its
    // last texts until then, without its job.
    void changesAreAnnouncedOnceAFrame() {
        TJob* a = FailedJob("a");
        FailedJob("b");
        TJob* c = FailedJob("c");
        TJob* d = FailedJob("d");
        QTest::qWait(3 * JobListModel::FrameMs);  // the announcements of their failures are out
        QSignalSpy changed(jobs->Rows(), &QAbstractItemModel::dataChanged);
        for (int i = 0; i < 200; ++i) {
            a->SetRowText(jcProgress, std::to_string(i) + "%");
            c->SetRowText(jcSpeed, std::to_string(i));
            d->SetRowText(jcSpeed, std::to_string(i));
        }
        QCOMPARE(changed.count(), 0);
        QCOMPARE(Cell(0, jcProgress), QString("199%"));  // the model reads the jobs: always current
        QSignalSpy removed(jobs->Rows(), &QAbstractItemModel::rowsRemoved);
        jobs->DeleteJob(*d);
        QCOMPARE(Titles(), (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(jobs->Rows()->JobAt(3), nullptr);
        QVERIFY(changed.wait(1000));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(Titles(), (QStringList{"a", "b", "c"}));
        QTest::qWait(3 * JobListModel::FrameMs);
        QCOMPARE(changed.count(), 1);
        const auto topLeft = changed[0][0].value<QModelIndex>(), bottomRight = changed[0][1].value<QModelIndex>();
        QCOMPARE(topLeft.row(), 0);
        QCOMPARE(bottomRight.row(), 2);
        QCOMPARE(bottomRight.column(), int(jcColumnCount) - 1);
    }

    // Rows leaving in one frame go as runs of neighbours, the later ones first; the rows that stay
    // keep their jobs and row numbers line up again.
    void rowsLeavingInOneFrameGoTogether() {
        std::vector<TJob*> made;
        for (const char* title : {"a", "b", "c", "d", "e"}) made.push_back(FailedJob(title));
        QTest::qWait(3 * JobListModel::FrameMs);
        QSignalSpy removed(jobs->Rows(), &QAbstractItemModel::rowsRemoved);
        for (int gone : {0, 3, 1}) jobs->DeleteJob(*made[static_cast<size_t>(gone)]);
        QTRY_COMPARE(Titles(), (QStringList{"c", "e"}));
        QCOMPARE(removed.count(), 2);
        QCOMPARE(removed[0][1].toInt(), 3);  // first, last of each run
        QCOMPARE(removed[1][1].toInt(), 0);
        QCOMPARE(removed[1][2].toInt(), 1);
        QCOMPARE(jobs->Rows()->JobAt(1), made[4]);
        QCOMPARE(jobs->Rows()->RowOf(*made[2]), 0);
    }

    void deletingAResolvingRowIsRefused() {
        ResolvingJob();
        Select(0);
        Answer("ok");
        list->D5Click();
        QVERIFY(frm_del->Confirmed);
        QCOMPARE(Rows(), 1);
        QVERIFY(jobs->JobAt(0));
    }

    void deleteRemovesTheSelectedJobAndItsSlot() {
        FailedJob("a");
        TJob* b = FailedJob("b");
        Select(0);
        Answer("cancel");
        list->D5Click();
        QCOMPARE(Rows(), 2);
        Answer("ok");
        list->D5Click();
        QTRY_COMPARE(Titles(), QStringList{"b"});
        QCOMPARE(jobs->JobAt(0), nullptr);
        QCOMPARE(jobs->JobAt(1), b);
    }

    void deleteAllKeepsTheResolvingRow_data() {
        QTest::addColumn<int>("selected");  // -1: none
        QTest::newRow("none selected") << -1;
        QTest::newRow("failed row selected") << 0;
        QTest::newRow("resolving row selected") << 2;
    }
    void deleteAllKeepsTheResolvingRow() {
        QFETCH(int, selected);
        FailedJob("f1");
        FailedJob("f2");
        ResolvingJob();
        FailedJob("f3");
        if (selected >= 0) Select(selected);
        Answer("ok");
        list->A7Click();
        QTRY_COMPARE(Titles(), QStringList{"resolving"});
        QCOMPARE(jobs->RunningJobs, 0);
    }

    void closeBoxDeletesNothingEvenAfterAConfirmedDeletion() {
        FailedJob("x");
        FailedJob("y");
        FailedJob("z");
        Select(0);
        Answer("ok");
        list->D5Click();
        QTRY_COMPARE(Rows(), 2);
        Select(0);
        Answer("close");
        list->D5Click();
        QVERIFY(!frm_del->Confirmed);
        Answer("close");
        list->A7Click();
        QCOMPARE(Titles(), (QStringList{"y", "z"}));
    }

    // The files tick is the answer of one showing only: the job list and the play list share the
    // dialog, so a tick left over would delete files nobody asked to delete.
    void dialogStartsUntickedAndUnconfirmed() {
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

    void popupEnablesByTheSelectedRow() {
        QAction p5, p6, k2, d5;
        list->pm_jobPopup(&p5, &p6, &k2, &d5);
        for (QAction* a : {&p5, &p6, &k2, &d5}) QVERIFY(!a->isEnabled());
        FailedJob("f");
        Select(0);
        list->pm_jobPopup(&p5, &p6, &k2, &d5);
        for (QAction* a : {&p5, &p6, &k2, &d5}) QVERIFY(a->isEnabled());
        ResolvingJob();
        Select(1);
        p5.setEnabled(false);
        list->pm_jobPopup(&p5, &p6, &k2, &d5);
        QVERIFY(!d5.isEnabled());
        QVERIFY(!p5.isEnabled());  // left as it was
        QVERIFY(p6.isEnabled());
    }

    // The memo holds exactly the job's log, newest line in view.
    void VerifyMemoShows(const TJob& job) {
        QStringList lines;
        for (const std::string& line : job.Entry->Log) lines << QString::fromStdString(line);
        QCOMPARE(mmo1->toPlainText(), lines.join('\n'));
        QCOMPARE(mmo1->verticalScrollBar()->value(), mmo1->verticalScrollBar()->maximum());
    }

    void memoFollowsTheSelectedJobAndClearsWhenItGoes() {
        mmo1->resize(200, 60);  // a few lines high, so a long log scrolls
        mmo1->show();
        TJob* other = FailedJob("other");
        TJob* job = FailedJob("log");
        Select(1);
        list->lv_downSelectItem(lv_down->model()->index(1, 0), true);
        VerifyMemoShows(*job);

        job->StartJob();  // runs again and fails again: every new line shows as it comes
        QVERIFY(WaitFor([&] { return Ended(job); }));
        QVERIFY(mmo1->toPlainText().contains("任务重新开始"));
        VerifyMemoShows(*job);
        other->StartJob();  // another job's lines stay out of it
        QVERIFY(WaitFor([&] { return Ended(other); }));
        VerifyMemoShows(*job);

        Answer("ok");
        list->D5Click();
        QCOMPARE(mmo1->toPlainText(), QString());  // at once: the job is gone before its row
        QTRY_COMPARE(Titles(), QStringList{"other"});
        other->StartJob();  // nothing follows a job that was not selected since
        QVERIFY(WaitFor([&] { return Ended(other); }));
        QCOMPARE(mmo1->toPlainText(), QString());
    }

    // The play list gets a finished song as its path; with auto-play the same path follows as the
    // song to play, once per song, and without it nothing is asked.
    void finishedSongIsHandedOnByItsPath() {
        QSignalSpy arrived(jobs, &TJobList::songArrived);
        QSignalSpy toPlay(jobs, &TJobList::arrivedSongToPlay);
        for (const char* name : {"/m/one.mp3", "/m/two.mp3"}) server->Route(name, FixtureResponse::Text(Bytes(20000)));
        std::string refusal;
        ConfigInfo.AutoPlay = true;
        TJob* one = jobs->AddJob(SearchRow("one", server->Url("/m/one.mp3")), ++rowId, true, 0, refusal);
        QVERIFY(WaitFor([&] { return Ended(one); }));
        QTRY_COMPARE(Rows(), 0);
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

    void addDownloadTakesEachChosenRowOnceAndRefilledRowsAgain() {
        server->Route("/m/s.mp3", FixtureResponse::Text(Bytes(20000)));
        const TSongRow song = SearchRow("s", server->Url("/m/s.mp3"));
        TJobCreation creation(jobs);
        QString status;
        connect(&creation, &TJobCreation::statusChanged, this, [&](const QString& s) { status = s; });

        creation.AddJobs({}, true, 1);  // nothing chosen
        QCOMPARE(jobs->SlotCount(), 0);
        creation.AddJobs({{song, 1001}}, true, 1);
        creation.AddJobs({{song, 1001}}, true, 1);  // the row already has its job
        QCOMPARE(jobs->SlotCount(), 1);
        QCOMPARE(Cell(0, jcType), QString("WMA"));
        QCOMPARE(song->Type, static_cast<int>(stWma));
        QVERIFY(WaitFor([&] { return Ended(jobs->JobAt(0)); }));

        creation.AddJobs({{song, 1002}}, true, 1);  // a new search fills the list with new rows
        QCOMPARE(jobs->SlotCount(), 2);

        song->Addresses.clear();
        creation.AddJobs({{song, 1003}}, true, 1);
        QCOMPARE(status, QString("未找到引用地址，任务添加失败。"));
        QCOMPARE(jobs->SlotCount(), 2);
        QVERIFY(WaitFor([&] { return Ended(jobs->JobAt(1)); }));
    }
};

QTEST_MAIN(JobListTest)
#include "job_list_qtest.moc"
