// The road of one song through the whole program, driven as a person drives it: the first start
// with its wizard and chart refresh, a keyword search, a double click, the transfer, playback with
// lyrics found on the service, saving the lyrics with their association, chart songs through the
// address lookup and the queue, the exit question, and a second start that needs neither the chart
// refresh nor the lyrics search. Against the demo service; screenshots of every step go to
// <build>/e2e-screenshots/road/.
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <filesystem>

#include "ui_TFrm_Main.h"
#include "E2eWindow.h"
#include "app/TFrm_Wiz.h"
#include "lists/TFrm_Wait.h"
#include "player/core/LyricsLookup.h"
#include "player/LyricsView.h"
#include "player/core/PlayList.h"
#include "platform/IniFile.h"
#include "service/SiteRules.h"
#include "service/WebHelpers.h"
#include "support/E2eDemoService.h"
#include "support/TempFolder.h"
#include "ui_TFrm_Wiz.h"
#include "widgets/ClickLabel.h"

using namespace e2e;

namespace {

// Counts (and photographs) the showings of a window.
class ShowWatch : public QObject {
public:
    ShowWatch(QWidget* w, std::function<void(QWidget*)> onShow) : onShow_(std::move(onShow)) {
        w->installEventFilter(this);
    }
    int shown = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show) {
            ++shown;
            onShow_(static_cast<QWidget*>(o));
        }
        return false;
    }

private:
    std::function<void(QWidget*)> onShow_;
};

const QString kLyricsSearch = QStringLiteral("tn=vorlomp3lyric");

void TypeInto(QWidget* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

}  // namespace

class RoadTest : public QObject {
    Q_OBJECT
    E2eDemoService service;
    TempFolder appDir, saveDir;
    std::unique_ptr<TFrm_Main> f;
    Screens shots{"road"};
    QStringList confirmations, messages;
    std::string savedLyrics;   // the lyrics file the association names
    std::string searchedSong;  // the song file of the keyword search

    TPlayerPart* Player() { return f->Parts()->player.get(); }
    // What lv_list shows for the current song.
    QString CurrentSongText(int column) {
        return f->Form()
            .lv_list->model()
            ->index(Player()->Core.PlayList.RowOf(Player()->Core.CurrentSong), column)
            .data()
            .toString();
    }

    // The lyrics box has shown the first lines one after another.
    bool LyricsScrolled() {
        TLyricsView* view = Player()->LyricsView();
        return Player()->Core.Lrc.IsLoaded() && view->Running() && view->CurrentLine() >= 2;
    }

private slots:
    void initTestCase() {
        const QString error = service.Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        DefaultHosts().search = DefaultHosts().chart = DefaultHosts().image = service.Host();
        Dialogs::SetResponder([this](const Dialogs::Request& r) {
            Dialogs::Answer a;
            switch (r.kind) {
                case Dialogs::Kind::Confirm:
                    confirmations << r.text;
                    a.accepted = true;
                    break;
                case Dialogs::Kind::Folder:
                    a.accepted = true;
                    a.value = QString::fromStdString(saveDir.Path());
                    break;
                default:
                    messages << r.text;
                    a.accepted = true;
                    break;
            }
            return a;
        });
    }

    void cleanupTestCase() {
        f.reset();
        Dialogs::SetResponder({});
        service.Stop();
    }

    // No "config.ini": the wizard comes up and is filled in page by page; the chart cache is then
    // missing, so the charts are fetched behind the wait window.
    void firstStartRunsTheWizardAndFillsTheChartCache() {
        QVERIFY(!QFileInfo::exists(QString::fromStdString(appDir.File("config.ini"))));
        f = StartProgram(appDir.Path());
        ShowWatch waitWatch(f->Parts()->chartView->Frm_Wait, [this](QWidget* w) { shots.Take(w, "wait-window"); });

        WhenModal<TFrm_Wiz> wizard([this](TFrm_Wiz* wiz) {
            Ui::TFrm_Wiz* ui = wiz->ui.get();
            shots.Take(wiz, "wizard-general");
            Click(ui->btn1);     // the folder picker, answered with the save folder
            Click(ui->chk_Wiz);  // no wizard at the next start
            Click(ui->btn3);
            TypeInto(ui->se_maxjob, "1");  // one transfer at a time: the queue shows
            TypeInto(ui->se_timeout, "10");
            shots.Take(wiz, "wizard-downloads");
            Click(ui->btn3);
            shots.Take(wiz, "wizard-proxy");
            QCOMPARE(ui->btn3->text(), QStringLiteral("完成"));
            Click(ui->btn3);
        });
        f->show();
        QTRY_VERIFY_WITH_TIMEOUT(wizard.done(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(waitWatch.shown == 1 && !f->Parts()->chartView->Frm_Wait->isVisible(), 120000);

        const IniFile config(appDir.File("config.ini"));
        QCOMPARE(QString::fromStdString(config.ReadString("Config", "SaveDir", "")).remove(QRegularExpression("/$")),
                 QString::fromStdString(saveDir.Path()).remove(QRegularExpression("/$")));
        QCOMPARE(ConfigInfo.MaxJob, 1);
        QCOMPARE(ConfigInfo.MaxTime, 10);
        QVERIFY(!ConfigInfo.Show_Wiz);
        for (int n = 0; n < 10; ++n)
            QVERIFY2(QFileInfo::exists(QString::fromStdString(appDir.File("Cache/Top" + std::to_string(n) + ".ini"))),
                     qPrintable(QString::number(n)));
        QVERIFY(ConfigInfo.LastTime > 0);
        QVERIFY(!config.ReadString("Config", "LastTime", "").empty());  // recorded for the next start
        QVERIFY(service.CountRequests("/topso/mp3topsong.html") >= 1);
        QVERIFY(!QFileInfo::exists(QString::fromStdString(appDir.File("SysCon.ini"))));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
        shots.Take(f.get(), "after-start");
    }

    // A keyword in MP3, Enter, a double click on the fast row: the song arrives, moves to the play
    // list and plays; its lyrics are searched, probed, downloaded and scroll.
    void keywordSearchDownloadsPlaysAndShowsLyrics() {
        const Ui::TFrm_Main* ui = &f->Form();
        ClickRadio(ui->rg_type, "MP3");
        Click(ui->edt_search);
        TypeChinese(ui->edt_search, QStringLiteral("童年的风筝"));
        QTest::keyClick(ui->edt_search, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(ui->lv_Search->model()->rowCount(), 2, 60000);  // a slow and a good mirror
        QCOMPARE(ui->nb1->currentIndex(), 1);
        shots.Take(f.get(), "search-results");

        const QModelIndex fast = FindRow(ui->lv_Search, 5, QStringLiteral("快"));
        QVERIFY(fast.isValid());
        QCOMPARE(fast.data().toString(), QStringLiteral("童年的风筝"));
        const int lyricsSearches = service.CountRequests(kLyricsSearch);
        DoubleClickRow(ui->lv_Search, fast);
        QTRY_VERIFY_WITH_TIMEOUT(ui->lv_down->model()->rowCount() == 1 || ui->lv_list->model()->rowCount() == 1, 60000);
        shots.Take(f.get(), "transfer");

        QTRY_COMPARE_WITH_TIMEOUT(ui->lv_list->model()->rowCount(), 1, 120000);
        QTRY_COMPARE(ui->lv_down->model()->rowCount(), 0);  // a finished row leaves with the next frame
        const PlayListModel::SongId song = Player()->Core.PlayList.IdAt(0);
        searchedSong = ui->lv_list->model()->index(0, PlayColumn::Name).data().toString().toStdString();
        const std::string songPath = saveDir.File(searchedSong);
        QVERIFY2(std::filesystem::file_size(songPath) > 3u * 1024 * 1024, songPath.c_str());

        // The new song plays by itself, its lyrics come from the service and scroll.
        QTRY_VERIFY_WITH_TIMEOUT(Player()->Core.CurrentSong == song && Player()->Core.Busy(), 60000);
        ClickTab(ui->pgc1, 1);
        QTRY_VERIFY_WITH_TIMEOUT(LyricsScrolled(), 90000);
        QCOMPARE(service.CountRequests(kLyricsSearch), lyricsSearches + 1);
        QVERIFY(service.RequestLog().filter(QRegularExpression("^HEAD /lrc/s03\\.lrc ")).size() == 1);
        QVERIFY(service.RequestLog().filter(QRegularExpression("^GET /lrc/s03\\.lrc ")).size() == 1);
        QVERIFY(QString::fromStdString(Player()->Core.Lrc.SourceName())
                    .startsWith(QString::fromStdString(GetTempFolder())));
        shots.Take(f.get(), "playing-with-lyrics");
    }

    // "保存并关联歌词(&S)" from the lyrics box's menu stores the lyrics under the save folder and
    // records them for the song.
    void savingTheLyricsWritesTheAssociation() {
        const Ui::TFrm_Main* ui = &f->Form();
        // A right click: the desktop turns the press into a context-menu request.
        const QPoint at = ui->pb2->rect().center();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, ui->pb2->mapToGlobal(at));
        QApplication::sendEvent(ui->pb2, &rightClick);
        QTRY_VERIFY(f->pm2->isVisible());
        shots.Take(f->pm2, "lyrics-menu");
        QTest::keyClick(f->pm2, Qt::Key_S);
        QTRY_VERIFY(!f->pm2->isVisible());

        savedLyrics = SavedLyricsPath(saveDir.Path(), searchedSong);
        QTRY_VERIFY(QFileInfo::exists(QString::fromStdString(savedLyrics)));
        QCOMPARE(ReadLrcAssociation(saveDir.Path(), saveDir.File(searchedSong)), savedLyrics);
        QCOMPARE(CurrentSongText(PlayColumn::Lyrics).toStdString(), savedLyrics);
        QVERIFY(TempFolder::Read(savedLyrics).find("童年的风筝") != std::string::npos);
    }

    // Two chart songs: each job resolves its candidates on the service. The first one's first
    // mirror stalls, so it fails over after the stall time-out; meanwhile the second job, with one
    // transfer at a time, waits in the queue, then fails over past its mirror without a length.
    void chartSongsResolveQueueAndFailOver() {
        const Ui::TFrm_Main* ui = &f->Form();
        QVERIFY(service.SetMirror("missing", "stall:256k"));
        ClickTab(ui->pgc1, 0);
        const int chartPages = service.CountRequests("/list/newhits.html");
        Click(f->ChartLabels()[1]);  // 新歌TOP100, from the cache
        QTRY_VERIFY(ui->lv_top->model()->rowCount() > 0);
        QCOMPARE(ui->nb1->currentIndex(), 0);
        QCOMPARE(service.CountRequests("/list/newhits.html"), chartPages);
        const QModelIndex moon = FindRow(ui->lv_top, 1, QStringLiteral("月光下的约定"), Qt::CaseInsensitive);
        const QModelIndex sky = FindRow(ui->lv_top, 1, QStringLiteral("Blue Sky 蓝天"), Qt::CaseInsensitive);
        QVERIFY(moon.isValid() && sky.isValid());
        const TSongRow moonRow = SongOfRow(ui->lv_top, moon);
        const TSongRow skyRow = SongOfRow(ui->lv_top, sky);
        const QString mirrors = "http://" + QString::fromStdString(service.Host()) + "/mirror/";

        ClickRow(ui->lv_top, moon);
        Click(f->findChild<QWidget*>("btn_AddDown"));  // 添加下载任务(&A)
        QTRY_VERIFY_WITH_TIMEOUT(FindLine(LogTexts(moonRow->Log), "开始从 " + mirrors + "missing/") >= 0, 60000);
        ClickRow(ui->lv_top, sky);
        Click(f->findChild<QWidget*>("btn_AddDown"));
        QTRY_VERIFY_WITH_TIMEOUT(FindLine(LogTexts(skyRow->Log), "达到最大任务数，等待执行。") >= 0, 60000);
        QCOMPARE(ui->lv_down->model()->rowCount(), 2);
        ClickRow(ui->lv_down, 1);  // the waiting job's log in the memo
        shots.Take(f.get(), "chart-jobs-running-and-waiting");

        QTRY_COMPARE_WITH_TIMEOUT(ui->lv_down->model()->rowCount(), 0, 120000);
        QCOMPARE(ui->lv_list->model()->rowCount(), 3);
        QVERIFY(service.SetMirror("missing", "status:404"));

        const QStringList moonLog = LogTexts(moonRow->Log);
        QVERIFY2(FindLine(moonLog, "下载地址获取成功，共取得：2个下载地址") >= 0, qPrintable(moonLog.join('\n')));
        const int stalled = FindLine(moonLog, "下载超时，尝试下一个下载地址。");
        QVERIFY2(stalled >= 0 && moonLog.value(stalled + 1).startsWith("开始尝试第 2 个下载地址：" + mirrors + "good/"),
                 qPrintable(moonLog.join('\n')));
        QCOMPARE(moonLog.last(), QStringLiteral("下载完成。"));

        const QStringList skyLog = LogTexts(skyRow->Log);
        const int noLength = FindLine(skyLog, "歌曲文件小于定义值。");
        QVERIFY2(noLength > FindLine(skyLog, "达到最大任务数，等待执行。") &&
                     skyLog.value(noLength + 1).startsWith("开始尝试第 2 个下载地址：" + mirrors + "good/"),
                 qPrintable(skyLog.join('\n')));
        QCOMPARE(skyLog.last(), QStringLiteral("下载完成。"));
        QCOMPARE(SongFiles(saveDir.Path()).size(), 3);
        QVERIFY(CurrentSongText(PlayColumn::Name).toStdString() == searchedSong);  // still the first song
        shots.Take(f.get(), "chart-songs-done");
    }

    // Every close asks; Yes saves the settings and ends the program.
    void exitAsksAndSavesTheSettings() {
        QSignalSpy ended(f.get(), &TFrm_Main::Ended);
        confirmations.clear();
        Click(f->findChild<QWidget*>("btn_exit"));
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(confirmations, QStringList{QStringLiteral("你确定要退出吗？")});
        const IniFile config(appDir.File("config.ini"));
        QVERIFY(!config.ReadString("Config", "LastTime", "").empty());  // the refresh's time, kept
        f.reset();
    }

    // The second start: no wizard, the cache is fresh so no wait window and no chart page; the
    // song's lyrics come through the association without asking the service.
    void secondStartUsesTheFreshCacheAndTheAssociation() {
        const int chartRequests = service.CountRequests("/topso/") + service.CountRequests("/list/");
        const int lyricsRequests = service.CountRequests(kLyricsSearch) + service.CountRequests("/lrc/");
        f = StartProgram(appDir.Path());
        ShowWatch waitWatch(f->Parts()->chartView->Frm_Wait,
                            [this](QWidget* w) { shots.Take(w, "unexpected-wait-window"); });
        bool wizardShown = false;
        WhenModal<TFrm_Wiz> wizard([&](TFrm_Wiz* wiz) {
            wizardShown = true;
            wiz->reject();
        });
        f->show();
        QVERIFY(f->tmr1.isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!f->tmr1.isActive(), 30000);  // the start-up sequence has run
        QCOMPARE(waitWatch.shown, 0);
        QVERIFY(!wizardShown);
        QCOMPARE(service.CountRequests("/topso/") + service.CountRequests("/list/"), chartRequests);

        const Ui::TFrm_Main* ui = &f->Form();
        QCOMPARE(ui->lv_list->model()->rowCount(), 3);  // the songs found in the save folder
        const QModelIndex song = FindRow(ui->lv_list, PlayColumn::Name, QString::fromStdString(searchedSong));
        QVERIFY(song.isValid());
        ClickTab(ui->pgc1, 1);
        DoubleClickRow(ui->lv_list, song);
        QTRY_VERIFY_WITH_TIMEOUT(
            Player()->Core.CurrentSong == Player()->Core.PlayList.IdAt(song.row()) && Player()->Core.Busy(), 60000);
        QCOMPARE(Player()->Core.Lrc.SourceName(), savedLyrics);
        QTRY_VERIFY_WITH_TIMEOUT(LyricsScrolled(), 90000);
        QCOMPARE(service.CountRequests(kLyricsSearch) + service.CountRequests("/lrc/"), lyricsRequests);
        shots.Take(f.get(), "second-start-playing");

        QSignalSpy ended(f.get(), &TFrm_Main::Ended);
        Click(f->findChild<QWidget*>("btn_exit"));
        QTRY_COMPARE(ended.size(), 1);
        f.reset();
    }
};

QTEST_MAIN(RoadTest)
#include "e2e_road_qtest.moc"
