// The window's thread stays free while chart pages load: a timer on it measures how late it fires
// while a page trickles in and while a 100,000-row chart is parsed and shown in a view.
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <memory>

#include "ListsPages.h"
#include "lists/core/ChartController.h"
#include "service/ConfigInfo.h"
#include "service/SiteRules.h"
#include "support/UiWatchdog.h"

using namespace listspages;

namespace {
constexpr qint64 kLateBoundMs = 50;
}  // namespace

class ListWatchdogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ServiceStandIn> service;
    std::unique_ptr<SongListModel> shown;
    std::unique_ptr<ChartController> charts;
    std::unique_ptr<QTreeView> view;

    // Opens the chart with the probe running; true once the load has ended.
    bool OpenWatched(int chart, qint64& worst) {
        UiWatchdog probe(10);
        charts->Open(chart);
        const bool ended = QTest::qWaitFor([&] { return !charts->ChartLoading(); }, 60000);
        QTest::qWait(50);  // the view's layout and paint after the reset
        worst = probe.WorstLateMs();
        return ended;
    }

private slots:
    void init() {
        service = std::make_unique<ServiceStandIn>();
        shown = std::make_unique<SongListModel>(SongListModel::Kind::Chart);
        charts = std::make_unique<ChartController>(shown.get(), ConfigInfo);
        view = std::make_unique<QTreeView>();
        view->setUniformRowHeights(true);
        view->setModel(shown.get());
        view->resize(600, 400);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    void cleanup() {
        view.reset();
        charts.reset();
        shown.reset();
        service.reset();
    }

    void aTricklingPageKeepsTheWindowAnswering() {
        std::vector<ChartSong> songs;
        for (int i = 0; i < 40; ++i) songs.push_back({"song" + std::to_string(i), "singer"});
        FixtureResponse slow = FixtureResponse::Text(Utf8ToGb18030(ChartPageHtml(service->server.Host(), songs)));
        slow.chunkSize = 256;
        slow.chunkDelayMs = 40;
        service->server.Route(ChartPath(1), slow);
        qint64 worst = 0;
        QVERIFY(OpenWatched(1, worst));
        QCOMPARE(shown->rowCount(), 40);
        QVERIFY2(worst < kLateBoundMs, qPrintable(QString("%1 ms late").arg(worst)));
    }

    void aChartOfAHundredThousandRowsKeepsTheWindowAnswering() {
        constexpr int kSongs = 100000;
        service->dir.Write("SysCon.ini", CompactChartRules(service->server.Host(), "/big.html"));
        service->server.Route("/big.html", FixtureResponse::Text(CompactChartPage(kSongs)));
        qint64 worst = 0;
        QVERIFY(OpenWatched(2, worst));
        QVERIFY2(shown->rowCount() > 0, "no rows shown");
        QVERIFY2(worst < kLateBoundMs, qPrintable(QString("%1 ms late, %2 rows").arg(worst).arg(shown->rowCount())));
        qInfo("%d of %d rows shown", shown->rowCount(), kSongs);
    }
};

QTEST_MAIN(ListWatchdogTest)
#include "listwatchdog_qtest.moc"
