#pragma once
// The start-up chart refresh worker. Fetch phase: the cached charts, then from the web only the
// charts still without data. Save phase: the cache files. It works on its own copy of the chart
// lists and reports through its promise, in order: the status texts, one step per chart, and at
// the end (on every path) the lists it holds then. It touches no window.
#include <QPromise>
#include <QString>
#include <memory>
#include <string>

#include "lists/core/AutoResetEvent.h"
#include "lists/core/ChartCache.h"

struct RefreshReport {
    enum class Kind { Status, Step, Done };
    Kind kind = Kind::Status;
    QString text;             // Status
    TChartLists charts;       // Done
    bool cacheSaved = false;  // Done: at least one cache file was written
};

class TGetTopThread {
public:
    std::string RulesPath;  // full path of SysCon.ini
    // Waited on only here, on the worker: it keeps two refreshes from fetching or saving at once.
    std::shared_ptr<AutoResetEvent> ChartRefreshEvent;
    TChartLists Charts;       // the lists as they were at the start
    bool CacheFresh = false;  // freshness at the start of the refresh
    TChartFlags Fetched{};    // the charts fetched anew

    void Execute(QPromise<RefreshReport>& promise);

private:
    void FetchPhase(QPromise<RefreshReport>& promise);
    int SavePhase(QPromise<RefreshReport>& promise);
};
