// The song lists from a click or a search to the rows in a shown view (offscreen), against a local
// HTTP server. Each iteration runs the event loop until the load has ended and the view has laid
// out its rows.
//   BM_ChartClickToRows/0   the 500-row chart from its cache file (memory emptied first)
//   BM_ChartClickToRows/1   the same chart again from memory
//   BM_BigChartToRows       a 100,000-row chart page fetched, parsed and shown
//   BM_SearchToRows         a search page of 60 rows fetched, parsed and shown
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>

#include "lists/ListsPages.h"
#include "lists/core/ChartController.h"
#include "lists/core/ChartCache.h"
#include "lists/core/SearchController.h"
#include "service/ConfigInfo.h"
#include "service/SiteRules.h"
#include "support/TempFolder.h"

using namespace listspages;

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_lists_views";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// A shown view over a model, the folder and the server of one benchmark.
struct Stage {
    QApplication& app = App();
    TempFolder dir;
    FixtureHttpServer server;
    QTreeView view;
    explicit Stage(QAbstractItemModel* model) {
        SetAppDir(dir.Path());
        DefaultHosts().search = DefaultHosts().chart = DefaultHosts().image = server.Host();
        view.setUniformRowHeights(true);
        view.setModel(model);
        view.resize(800, 600);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view)) qWarning("the view was not exposed");
    }
    // Runs the event loop, looking every millisecond, until done; then once more for the layout
    // and paint after the model's reset.
    template <class Done>
    void RunUntil(Done done) {
        QEventLoop loop;
        QTimer look;
        look.setTimerType(Qt::PreciseTimer);
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (done()) loop.quit();
        });
        look.start(1);
        if (!done()) loop.exec();
        QCoreApplication::processEvents();
    }
};

void BM_ChartClickToRows(benchmark::State& state) {
    const bool fromMemory = state.range(0) != 0;
    SongListModel shown(SongListModel::Kind::Chart);
    ChartController charts(&shown, ConfigInfo);
    Stage stage(&shown);
    TSongSInfo songs;
    for (int i = 0; i < 500; ++i) {
        TSongRow row = songs.Add();
        row->Title = "song" + std::to_string(i) + "歌曲名";
        row->Singer = "Singer" + std::to_string(i);
        row->SearchUrl = "http://" + stage.server.Host() + "/m?word=song" + std::to_string(i);
    }
    songs.Add();
    std::filesystem::create_directories(ChartCacheFolder());
    SaveChartCache(ChartCachePath(0), songs);
    for (auto _ : state) {
        if (!fromMemory) charts.ChartLists[0].Clear();
        charts.Open(0);
        stage.RunUntil([&] { return !charts.ChartLoading(); });
        if (shown.rowCount() != 500) state.SkipWithError("not every row shown");
    }
}
BENCHMARK(BM_ChartClickToRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BigChartToRows(benchmark::State& state) {
    constexpr int kSongs = 100000;
    SongListModel shown(SongListModel::Kind::Chart);
    ChartController charts(&shown, ConfigInfo);
    Stage stage(&shown);
    stage.server.Route("/big.html", FixtureResponse::Text(CompactChartPage(kSongs)));
    for (auto _ : state) {
        state.PauseTiming();
        charts.ChartLists[2].Clear();
        stage.dir.Write("SysCon.ini", CompactChartRules(stage.server.Host(), "/big.html"));
        state.ResumeTiming();
        charts.Open(2);
        stage.RunUntil([&] { return !charts.ChartLoading(); });
        state.counters["rows"] = shown.rowCount();
    }
}
BENCHMARK(BM_BigChartToRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchToRows(benchmark::State& state) {
    SongListModel found(SongListModel::Kind::Search);
    SearchController search(&found);
    Stage stage(&found);
    std::vector<SearchRow> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back(
            {"http://ref/song?id=" + std::to_string(i), "歌曲" + std::to_string(i), "歌手", "专辑", "3.5 M", "mp3", 8});
    stage.server.Route("/m", FixtureResponse::Text(Utf8ToGb18030(SearchPageHtml(rows, stage.server.Host()))));
    for (auto _ : state) {
        search.Start(QStringLiteral("歌曲"), 0);
        stage.RunUntil([&] { return !search.Searching(); });
        if (found.rowCount() != 60) state.SkipWithError("not every row shown");
    }
}
BENCHMARK(BM_SearchToRows)->Unit(benchmark::kMillisecond);

}  // namespace
