#include "lists/core/ChartController.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <filesystem>
#include <utility>

#include "lists/core/ChartFetch.h"
#include "lists/core/RulesFile.h"
#include "platform/RunOnWorker.h"
#include "lists/core/TGetTopThread.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "service/ConfigInfo.h"
#include "service/SiteRules.h"
#include "service/WebHelpers.h"

// What a worker hands back from one chart's load.
struct ChartLoad {
    TSongSInfo list;
    bool arrived = false;  // the list replaces the shown one (a refresh: only when the web gave data)
    std::string error;     // a broken pattern of the rules file, an unwritable rules file
};

namespace {

// The web fetch with the rule from the rules file: the user's own, or the built-in rules written
// for this load. The file is gone once the rule is read; the page comes after.
void LoadFromWeb(const std::string& rules, const ServiceHosts& hosts, int chart, TSongSInfo& list) {
    ChartRule rule;
    {
        RulesFileUse use(RulesFileMutex());
        try {
            if (!FileExists(rules)) WriteBuiltInRules(rules, hosts);
            rule = ReadChartRule(rules, chart);
        } catch (...) {
            DeletePath(rules, false);
            throw;
        }
        DeletePath(rules, false);
    }
    FetchChart(rule, chart, list);
}
}  // namespace

ChartController::ChartController(SongListModel* shown, TConfigInfo& config, QObject* parent)
    : QObject(parent), shown_(shown), config_(config) {}

uint64_t ChartController::BeginLoad() {
    loading_ = true;
    return ++generation_;
}

void ChartController::EndLoad() {
    loading_ = false;
    if (pending_ >= 0) Open(std::exchange(pending_, -1));
}

void ChartController::Open(int chart) {
    if (chart < 0 || chart >= kChartCount) chart = CurrentChart;
    if (loading_) {
        pending_ = chart;
        return;
    }
    const uint64_t generation = BeginLoad();
    shown_->Clear();
    CurrentChart = chart;
    emit statusChanged(QStringLiteral("正在加载数据,请稍候..."));
    if (ChartHasData(ChartLists[static_cast<size_t>(chart)])) {
        ShowChart(chart);
        EndLoad();
        return;
    }
    RunOnWorker(
        this,
        [list = ChartLists[static_cast<size_t>(chart)], chart, cache = ChartCachePath(chart), rules = RulesFilePath(),
         hosts = DefaultHosts()]() mutable {
            ChartLoad load{std::move(list), true, {}};  // whatever came (cache, web or nothing) is shown
            try {
                LoadChartCache(cache, load.list);
                if (!ChartHasData(load.list)) LoadFromWeb(rules, hosts, chart, load.list);
            } catch (const std::exception& e) {
                load.error = e.what();
            }
            return load;
        },
        [this, generation, chart](const ChartLoad& load) { FinishLoad(generation, chart, load, QString()); });
}

void ChartController::RefreshShown() {
    if (loading_) return;
    const uint64_t generation = BeginLoad();
    const int chart = CurrentChart;
    emit statusChanged(QStringLiteral("正在加载数据,请稍候..."));
    RunOnWorker(
        this,
        [chart, cache = ChartCachePath(chart), folder = ChartCacheFolder(), rules = RulesFilePath(),
         hosts = DefaultHosts()] {
            ChartLoad load;
            try {
                LoadFromWeb(rules, hosts, chart, load.list);
                load.arrived = ChartHasData(load.list);
                if (load.arrived) {
                    std::error_code ec;
                    std::filesystem::create_directories(folder, ec);
                    try {
                        SaveChartCache(cache, load.list);
                    } catch (const IniWriteError&) {
                        // the rows still show; the next refresh tries the file again
                    }
                }
            } catch (const std::exception& e) {
                load.error = e.what();
            }
            return load;
        },
        [this, generation, chart](const ChartLoad& load) {
            FinishLoad(generation, chart, load, QStringLiteral("刷新排行榜失败，请检查网络状态，稍后再试。"));
        });
}

void ChartController::FinishLoad(uint64_t generation, int chart, const ChartLoad& load, const QString& notArrived) {
    if (generation != generation_) return;  // a later load has taken over
    if (!load.error.empty()) {
        emit messageRequested(QString::fromStdString(load.error));
    } else {
        if (load.arrived) ChartLists[static_cast<size_t>(chart)] = load.list;
        ShowChart(chart);
        if (!load.arrived) emit statusChanged(notArrived);
    }
    EndLoad();
}

void ChartController::ShowChart(int chart) {
    const TSongSInfo& list = ChartLists[static_cast<size_t>(chart)];
    if (!ChartHasData(list)) {
        shown_->Clear();
        emit statusChanged(QStringLiteral("加载数据失败，请检查网络状态，稍后再试。"));
    } else {
        shown_->SetSongs(list);
        emit statusChanged(QStringLiteral("加载数据完毕。"));
    }
    emit chartPageShown();
}

void ChartController::StartupRefresh() {
    const std::string rules = RulesFilePath();
    if (!FileExists(rules)) WriteBuiltInRules(rules, DefaultHosts());
    if (!ChartRefreshEvent) ChartRefreshEvent = std::make_shared<AutoResetEvent>(true);
    const uint64_t generation = BeginLoad();
    emit refreshStarted();

    TGetTopThread worker;
    worker.RulesPath = rules;
    worker.ChartRefreshEvent = ChartRefreshEvent;
    worker.Charts = ChartLists;
    worker.CacheFresh = CacheIsFresh(config_.LastTime, config_.UpdateTime, Now());

    auto* watcher = new QFutureWatcher<RefreshReport>(this);
    connect(watcher, &QFutureWatcherBase::resultReadyAt, this, [this, watcher, generation](int index) {
        if (generation == generation_) OnRefreshReport(watcher->resultAt(index));
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, rules] {
        watcher->deleteLater();
        if (generation != generation_) return;
        const QList<RefreshReport> reports = watcher->future().results();
        const bool done = !reports.isEmpty() && reports.back().kind == RefreshReport::Kind::Done;
        RefreshEnded(done ? reports.back().charts : ChartLists, done && reports.back().cacheSaved, rules);
    });
    watcher->setFuture(QtConcurrent::run(WorkerPool(), [worker](QPromise<RefreshReport>& promise) {
        TGetTopThread copy = worker;
        copy.Execute(promise);
    }));
}

void ChartController::OnRefreshReport(const RefreshReport& report) {
    if (report.kind == RefreshReport::Kind::Status)
        emit statusChanged(report.text);
    else if (report.kind == RefreshReport::Kind::Step)
        emit refreshStepped();
}

void ChartController::RefreshEnded(TChartLists charts, bool cacheSaved, const std::string& rules) {
    ChartLists = std::move(charts);
    emit statusChanged(QStringLiteral("完成"));
    // The time-based refresh needs to know when the cache was last written. It goes into the
    // settings file at once: the exit's save writes LastTime only once the stored one has aged, so
    // a time set only here would never reach the file.
    if (cacheSaved) {
        config_.LastTime = Now();
        try {
            IniFile(AppDir() + "config.ini").WriteString("Config", "LastTime", DateTimeToText(config_.LastTime));
        } catch (const std::exception&) {
            // An unwritable settings file is reported by the exit's save.
        }
    }
    {
        RulesFileUse use(RulesFileMutex());
        DeletePath(rules, false);
    }
    ChartRefreshEvent.reset();
    emit refreshFinished();
    EndLoad();
}
