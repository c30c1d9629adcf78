// The chart lists with real widgets over the chart model: load on click (memory, cache, web), the
// refresh command and the start-up refresh.
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <memory>
#include <set>

#include "ListRows.h"
#include "ListsPages.h"
#include "lists/core/ChartCache.h"
#include "lists/TChartPart.h"
#include "lists/TFrm_Wait.h"
#include "service/ConfigInfo.h"
#include "service/SiteRules.h"
#include "support/TempFolder.h"
#include "widgets/ClickLabel.h"
#include "widgets/Dialogs.h"

using namespace listspages;
using namespace listrows;

namespace {
std::string CacheText(const std::vector<std::pair<std::string, std::string>>& songs) {
    std::string list = "[List]\r\n", sections;
    for (const auto& [title, singer] : songs) {
        list += title + "=\r\n";
        sections += "\r\n[" + title + "]\r\nSinger=" + singer + "\r\nSUrl=http://cached/" + title + "\r\n";
    }
    return list + sections;
}
}  // namespace

// Qt Test runs init before and cleanup after each private slot, so every test gets a new window,
// widgets, model, controller and server.
class ChartPartTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ServiceStandIn> service;
    // Parent of every widget, model and controller below; the raw pointers are owned through it
    // and die when it is reset.
    std::unique_ptr<QWidget> window;
    // One clickable label per chart, indexed by chart number, so labels[3] opens chart 3.
    std::array<TClickLabel*, kChartCount> labels{};
    QTreeView* lvTop = nullptr;
    QStackedWidget* nb1 = nullptr;
    QProgressBar* pbar = nullptr;
    SongListModel* shown = nullptr;
    ChartController* part = nullptr;
    TChartPart* view = nullptr;
    // Every statusChanged text in the order sent, for checks on the exact sequence or the last
    // one.
    QStringList statuses;
    QStringList messages;

    // Sends chart fetches to a port that refuses connections, so any chart that still shows must
    // have come from the cache or from memory.
    void Refused() { DefaultHosts().chart = "127.0.0.1:" + std::to_string(FixtureHttpServer::RefusedPort()); }

    // The texts of column c of whatever model the tree shows, one per row.
    QStringList Column(int c) const { return ColumnTexts(lvTop->model(), c); }

    // Clicks a label and waits until the load it started (and any click kept meanwhile) is over.
    void Load(int chart) {
        QTest::mouseClick(labels[static_cast<size_t>(chart)], Qt::LeftButton);
        // Settle uses QVERIFY, which on timeout only returns from Settle; the test is marked
        // failed but the caller goes on.
        Settle();
    }
    void Settle() {
        // Waits up to 30 s while processing events, since loads finish through the event loop.
        QVERIFY(QTest::qWaitFor([&] { return !part->ChartLoading(); }, 30000));
    }

    std::set<std::string> RequestedPaths() const {
        std::set<std::string> paths;
        // The set drops repeats and order, so checks see only which pages were asked for.
        for (const FixtureRequest& r : service->server.Requests()) paths.insert(r.path);
        return paths;
    }

private slots:
    void init() {
        service = std::make_unique<ServiceStandIn>();
        window = std::make_unique<QWidget>();
        for (auto& label : labels) {
            label = new TClickLabel(window.get());
            label->resize(100, 20);
        }
        lvTop = new QTreeView(window.get());
        lvTop->setSelectionMode(QAbstractItemView::ExtendedSelection);
        nb1 = new QStackedWidget(window.get());
        // Two pages, starting on page 1, so tests can see a load switch the notebook to page 0.
        nb1->addWidget(new QWidget);
        nb1->addWidget(new QWidget);
        nb1->setCurrentIndex(1);
        pbar = new QProgressBar(window.get());
        // Hidden at the start so the startup refresh test can check it is hidden again at the end.
        pbar->hide();
        statuses.clear();
        messages.clear();
        // Every dialog is answered at once with a first field of true and its text recorded, so
        // nothing modal blocks a test.
        Dialogs::SetResponder([this](const Dialogs::Request& r) {
            messages << r.text;
            return Dialogs::Answer{true, {}, {}, {}};
        });
        TChartWidgets w;
        w.labels = labels;
        w.lv_top = lvTop;
        w.nb1 = nb1;
        w.pbar = pbar;
        shown = new SongListModel(SongListModel::Kind::Chart, window.get());
        part = new ChartController(shown, ConfigInfo, window.get());
        // Connected before the view is built, so the first status of any load is already captured.
        connect(part, &ChartController::statusChanged, this, [this](const QString& s) { statuses << s; });
        view = new TChartPart(w, part, window.get());
        // The wait window is given to the view after construction; StartupRefresh shows and hides
        // it.
        view->Frm_Wait = new TFrm_Wait(window.get());
    }

    void cleanup() {
        // Removes the responder, which captures this, so the next test installs its own.
        Dialogs::SetResponder({});
        // The widgets go before the service, whose server and folder they may still use.
        window.reset();
        service.reset();
    }

    void aCachedChartIsShownWithoutTheNetworkAndThenFromMemory() {
        Refused();
        // Chart 3 has a three-song cache and the network is refused, so the rows can only come
        // from the file.
        service->dir.Write("Cache/Top3.ini", CacheText({{"one", "s1"}, {"two", "s2"}, {"three", "s3"}}));
        Load(3);
        QCOMPARE(part->CurrentChart, 3);
        QCOMPARE(Column(0), (QStringList{"1", "2", "3"}));
        QCOMPARE(Column(1), (QStringList{"one", "two", "three"}));
        QCOMPARE(Column(2), (QStringList{"s1", "s2", "s3"}));
        // Column 3 holds the search link, which for cached rows comes from the file's SUrl.
        QCOMPARE(Column(3).value(1), QStringLiteral("http://cached/two"));
        QCOMPARE(statuses, (QStringList{"正在加载数据,请稍候...", "加载数据完毕。"}));
        QCOMPARE(nb1->currentIndex(), 0);
        // Loading a chart does not create a rules file in the app folder.
        QVERIFY(!std::filesystem::exists(service->dir.File("SysCon.ini")));
        QCOMPARE(lvTop->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("搜索地址"));

        // From memory the rows show at once, as new rows of the list.
        const uint64_t before = shown->EntryAt(2).identity;
        // With the file removed, a second open can only use the list already in memory.
        std::filesystem::remove(ChartCachePath(3));
        part->Open(3);
        // A chart already in memory opens without a load in progress, so no Settle is needed.
        QVERIFY(!part->ChartLoading());
        QCOMPARE(shown->rowCount(), 3);
        QCOMPARE(shown->EntryAt(2).song->Title, std::string("three"));
        // The rows are added anew, so each entry gets a new identity even for the same song.
        QVERIFY(shown->EntryAt(2).identity != before);
    }

    void aCacheWithOneSongIsFetchedAgainAndNotWritten() {
        const std::string cached = CacheText({{"only", "s"}});
        // A one-song cache counts as no data, so the click fetches the page instead.
        service->dir.Write("Cache/Top1.ini", cached);
        ServePage(service->server, ChartPath(1),
                  ChartPageHtml(service->server.Host(), {{"Hit ONE", "Star"}, {"Hit Two", "Moon"}}));
        Load(1);
        QCOMPARE(Column(1), (QStringList{"Hit ONE", "Hit Two"}));  // titles keep their case
        QCOMPARE(Column(2), (QStringList{"Star", "Moon"}));
        // Only the chart page is requested, and the fetched songs are not written over the
        // one-song file, which stays byte for byte.
        QCOMPARE(RequestedPaths(), (std::set<std::string>{ChartPath(1)}));
        QCOMPARE(TempFolder::Read(ChartCachePath(1)), cached);
        QVERIFY(!std::filesystem::exists(service->dir.File("SysCon.ini")));
    }

    void chartZeroNumbersTheSongsWithoutSingerOn() {
        ServePage(
            service->server, ChartPath(0),
            ChartPageHtml(service->server.Host(), {{"a", "x"}, {"lone1", ""}, {"b", "y"}, {"lone2", ""}, {"c", "z"}}));
        Load(0);
        QCOMPARE(Column(0), (QStringList{"1", "2", "3", "4", "5"}));
        // Chart 0 puts songs with a singer first, keeping page order within each group, then
        // numbers 1 to 5 in that order: a, b, c, lone1, lone2.
        QCOMPARE(Column(1), (QStringList{"a", "b", "c", "lone1", "lone2"}));
        QCOMPARE(Column(2), (QStringList{"x", "y", "z", "", ""}));
    }

    void aFailedLoadIsReportedAndTheNextClickTriesAgain() {
        Refused();
        Load(5);
        QCOMPARE(statuses.last(), QStringLiteral("加载数据失败，请检查网络状态，稍后再试。"));
        QCOMPARE(shown->rowCount(), 0);
        // The failed load still switches the notebook to the list page.
        QCOMPARE(nb1->currentIndex(), 0);

        // Points the chart host back at the fixture server; the failure is not remembered, so the
        // next click fetches again.
        DefaultHosts().chart = service->server.Host();
        ServePage(service->server, ChartPath(5), ChartPageHtml(service->server.Host(), {{"back", "again"}}));
        Load(5);
        QCOMPARE(Column(1), QStringList{"back"});
    }

    // The refresh command fetches the shown chart anew and replaces its cache file; when the fetch
    // fails the old rows and file stay.
    void refreshingTheShownChartReplacesItsRowsAndFile() {
        service->dir.Write("Cache/Top3.ini", CacheText({{"old", "o"}, {"older", "o"}}));
        Load(3);
        QCOMPARE(Column(1), (QStringList{"old", "older"}));

        ServePage(service->server, ChartPath(3), ChartPageHtml(service->server.Host(), {{"new", "n"}, {"newer", "n"}}));
        part->RefreshShown();
        // RefreshShown only starts the fetch; the old rows stay until it ends.
        QCOMPARE(Column(1), (QStringList{"old", "older"}));  // the rows stay while the page comes
        Settle();
        QCOMPARE(Column(1).front(), QStringLiteral("new"));
        QVERIFY(!Column(1).contains("old"));
        const QStringList shownTitles = Column(1);
        TSongSInfo cached;
        LoadChartCache(ChartCachePath(3), cached);
        // The refreshed rows were also saved, and the old file's songs are gone from it.
        QCOMPARE(cached[0]->Title, std::string("new"));
        QCOMPARE(TempFolder::Read(ChartCachePath(3)).find("older"), std::string::npos);

        // Keeps the saved bytes so the failed refresh below can be shown to leave the file
        // unchanged.
        const std::string file = TempFolder::Read(ChartCachePath(3));
        Refused();
        part->RefreshShown();
        Settle();
        // A failed refresh keeps the rows shown and reports its own failure status.
        QCOMPARE(Column(1), shownTitles);
        QCOMPARE(statuses.last(), QStringLiteral("刷新排行榜失败，请检查网络状态，稍后再试。"));
        QCOMPARE(TempFolder::Read(ChartCachePath(3)), file);
    }

    void aUsersRulesFileServesTheClickAndItemsKeepTheirRows() {
        // A pattern whose title group may capture nothing: the untitled row gets no item, and the
        // items after it still find their own rows.
        service->dir.Write("SysCon.ini",
                           "[Top2]\r\nurl=http://" + service->server.Host() +
                               "/mine.html\r\nparser=mine\r\n\r\n[Mine]\r\nregexp=<a href=\"([^\"]+)\">([^<>]*)</a>"
                               "\r\nx_singer=-1\r\n");
        // The second link has empty text, so the title group captures nothing for it.
        service->server.Route(
            "/mine.html",
            FixtureResponse::Text(
                "<a href=\"http://u/1\">First</a><a href=\"http://u/2\"></a><a href=\"http://u/3\">Third</a>"));
        Load(2);
        // Numbers follow each match's place on the page, so the untitled second match leaves a gap
        // at 2.
        QCOMPARE(Column(0), (QStringList{"1", "3"}));
        QCOMPARE(Column(1), (QStringList{"First", "Third"}));
        // The second item carries the third match's link, so items were paired with their own rows
        // and not shifted.
        QCOMPARE(shown->EntryAt(1).song->SearchUrl, std::string("http://u/3"));
        // As in the broken-pattern test below, the rules file written before the click is no
        // longer in the app folder after the load.
        QVERIFY(!std::filesystem::exists(service->dir.File("SysCon.ini")));
    }

    void aBrokenPatternEndsTheLoadWithAnErrorAndLaterClicksWork() {
        // The pattern "(((" has unclosed groups, so the named parser has no usable expression.
        service->dir.Write("SysCon.ini", "[Top4]\r\nurl=http://" + service->server.Host() +
                                             "/x.html\r\nparser=bad\r\n[bad]\r\nregexp=(((\r\n");
        service->server.Route("/x.html", FixtureResponse::Text("page"));
        Load(4);
        // The bad pattern is reported through exactly one dialog.
        QCOMPARE(messages.size(), 1);
        QVERIFY(!std::filesystem::exists(service->dir.File("SysCon.ini")));
        // A two-song cache for chart 4 lets the next click finish without the network, proving the
        // earlier failure left no load stuck.
        service->dir.Write("Cache/Top4.ini", CacheText({{"p", ""}, {"q", ""}}));
        Load(4);
        QCOMPARE(shown->rowCount(), 2);
    }

    // Clicks while a chart comes from a slow page are not lost: the last one is loaded once the
    // running load ends; the ones before it are dropped.
    void theLastClickDuringALoadWins() {
        service->dir.Write("Cache/Top6.ini", CacheText({{"a", ""}, {"b", ""}, {"c", ""}}));
        service->dir.Write("Cache/Top7.ini", CacheText({{"x", ""}, {"y", ""}}));
        // The page is encoded as GB18030 and labelled gbk, then served 100 bytes at a time with 40
        // ms between chunks, so chart 8 stays loading while the two clicks below arrive.
        FixtureResponse slow = FixtureResponse::Text(
            Utf8ToGb18030(ChartPageHtml(service->server.Host(), {{"slow1", "s"}, {"slow2", "s"}})),
            "text/html; charset=gbk");
        slow.chunkSize = 100;
        slow.chunkDelayMs = 40;
        service->server.Route(ChartPath(8), slow);
        QTest::mouseClick(labels[8], Qt::LeftButton);
        // The click starts the load at once, before any event processing.
        QVERIFY(part->ChartLoading());
        QTest::mouseClick(labels[6], Qt::LeftButton);
        QTest::mouseClick(labels[7], Qt::LeftButton);
        // Clicks during a load do not change the current chart until the load ends.
        QCOMPARE(part->CurrentChart, 8);
        Settle();
        QCOMPARE(part->CurrentChart, 7);
        QCOMPARE(Column(1), (QStringList{"x", "y"}));
        QCOMPARE(part->ChartLists[8][0]->Title, std::string("slow1"));  // the slow chart arrived and is kept
        QCOMPARE(part->ChartLists[6].Count(), 0);                       // the dropped click loaded nothing
        // Only two load cycles are reported, one for chart 8 and one for chart 7; chart 6 never
        // started.
        QCOMPARE(statuses,
                 (QStringList{"正在加载数据,请稍候...", "加载数据完毕。", "正在加载数据,请稍候...", "加载数据完毕。"}));
    }

    // A stale cache fetches all ten charts; each fetched chart's file is replaced whole, and a chart
    // whose fetch fails keeps its old file and rows.
    void aStaleRefreshFetchesEveryChartAndReplacesTheirFiles() {
        ConfigInfo.UpdateTime = 1;
        // Ten whole days since the last refresh against a limit of 1 day makes the cache stale.
        ConfigInfo.LastTime = Now() - 10;  // stale
        const TDateTime before = ConfigInfo.LastTime;
        service->dir.Write("Cache/Top0.ini", CacheText({{"c0a", "x"}, {"c0b", "y"}}));
        service->dir.Write("Cache/Top4.ini", CacheText({{"c4a", ""}, {"c4b", ""}, {"c4c", ""}}));
        // Chart 0 has data, chart 4 has data but no page served below, and chart 6 holds one song,
        // which counts as no data.
        service->dir.Write("Cache/Top6.ini", CacheText({{"single", ""}}));
        // Charts 4 and 7 get no page, so their fetches fail.
        for (int n = 0; n < kChartCount; ++n)
            if (n != 4 && n != 7)
                ServePage(
                    service->server, ChartPath(n),
                    ChartPageHtml(service->server.Host(), {{"song" + std::to_string(n), "singer"}, {"more", "other"}}));
        int highest = 0;
        // Records the highest value the bar reaches, since it is reset when the refresh ends.
        connect(pbar, &QProgressBar::valueChanged, this, [&](int v) { highest = std::max(highest, v); });

        // StartupRefresh returns while the fetches run; the wait window is already visible and
        // modal when it does.
        part->StartupRefresh();
        QVERIFY(view->Frm_Wait->isVisible());  // shown while the window goes on
        QVERIFY(view->Frm_Wait->isModal());
        QVERIFY(QTest::qWaitFor([&] { return !view->Frm_Wait->isVisible(); }, 60000));

        std::set<std::string> expectedPaths;
        for (int n = 0; n < kChartCount; ++n) expectedPaths.insert(ChartPath(n));
        QCOMPARE(RequestedPaths(), expectedPaths);
        // Every chart ends with a file except chart 7, whose fetch failed and which had no file
        // before.
        for (int n = 0; n < kChartCount; ++n) QCOMPARE(std::filesystem::exists(ChartCachePath(n)), n != 7);
        // Chart 4's fetch failed, so its old file and its three cached rows stay.
        QCOMPARE(TempFolder::Read(ChartCachePath(4)), CacheText({{"c4a", ""}, {"c4b", ""}, {"c4c", ""}}));
        QCOMPARE(part->ChartLists[4].Count(), 3);
        for (int n : {0, 6}) {  // the old songs are gone from the replaced files
            TSongSInfo list;
            LoadChartCache(ChartCachePath(n), list);
            QVERIFY(list.Count() >= 2);
            for (const TSongRow& row : list) QVERIFY(row->Title != "c0a" && row->Title != "single");
        }
        QCOMPARE(part->ChartLists[2][0]->Title, std::string("song2"));
        // The bar counts one step per chart and reaches 10 before being reset to 0 and hidden.
        QCOMPARE(highest, 10);
        QCOMPARE(pbar->value(), 0);
        QVERIFY(pbar->isHidden());
        QCOMPARE(statuses.last(), QStringLiteral("完成"));
        QVERIFY(statuses.contains(QStringLiteral(" 歌曲TOP500...")));
        QVERIFY(statuses.contains(QStringLiteral(" 热门Flash...")));
        QVERIFY(!part->ChartLoading());
        QVERIFY(!std::filesystem::exists(service->dir.File("SysCon.ini")));
        // LastTime moves to about now, more than 9 days past its old value, since the save
        // succeeded.
        QVERIFY(ConfigInfo.LastTime > before + 9);
        QVERIFY(!part->ChartRefreshEvent);
    }

    // A fresh cache fetches only the charts it does not hold, and leaves the cached files alone.
    void aFreshRefreshFetchesOnlyChartsWithoutData() {
        ConfigInfo.UpdateTime = 7;
        // One day since the last refresh against a limit of 7 keeps the cache fresh.
        ConfigInfo.LastTime = Now() - 1;
        service->dir.Write("Cache/Top0.ini", CacheText({{"c0a", "x"}, {"c0b", "y"}}));
        for (int n = 0; n < kChartCount; ++n)
            ServePage(service->server, ChartPath(n),
                      ChartPageHtml(service->server.Host(), {{"s" + std::to_string(n), "t"}}));
        part->StartupRefresh();
        // Settle waits on ChartLoading, which also covers the startup refresh.
        Settle();
        std::set<std::string> expectedPaths;
        for (int n = 1; n < kChartCount; ++n) expectedPaths.insert(ChartPath(n));
        // Chart 0's two-song cache counts as data, so only charts 1 to 9 are fetched.
        QCOMPARE(RequestedPaths(), expectedPaths);
        QCOMPARE(TempFolder::Read(ChartCachePath(0)), CacheText({{"c0a", "x"}, {"c0b", "y"}}));
    }

    void aRefreshThatCannotSaveLeavesLastTimeAndStillEnds() {
        ConfigInfo.LastTime = 1000;
        ConfigInfo.UpdateTime = 0;
        // A plain file named Cache keeps the cache folder from being made, so saving fails.
        service->dir.Write("Cache", "a file where the folder belongs");
        for (int n = 0; n < kChartCount; ++n)
            ServePage(service->server, ChartPath(n), ChartPageHtml(service->server.Host(), {{"s", "t"}}));
        part->StartupRefresh();
        Settle();
        // With no file saved, LastTime keeps its old value, so the next start will refresh again.
        QCOMPARE(ConfigInfo.LastTime, 1000.0);
        // The refresh still ends normally with the done status and hides the wait window.
        QCOMPARE(statuses.last(), QStringLiteral("完成"));
        QVERIFY(statuses.contains(QStringLiteral("正在保存排行榜缓存，请稍候...")));
        QVERIFY(!view->Frm_Wait->isVisible());
    }

    void theWaitWindowStaysHiddenWhenTheWorkIsDoneBeforeItShows() {
        TFrm_Wait wait(window.get());
        wait.Arm();
        // Finish comes before ShowWhileWorking, so the work is already over when the window would
        // show.
        wait.Finish();
        wait.ShowWhileWorking();
        QVERIFY(!wait.isVisible());
        QCOMPARE(wait.size(), QSize(398, 115));
        QCOMPARE(wait.findChild<QLabel*>("lbl1")->text(), QStringLiteral("正在获取排行榜榜信息，请稍候..."));
    }
};

// Creates the application and runs the private slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ChartPartTest)
#include "chartpart_qtest.moc"
