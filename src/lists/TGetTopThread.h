#pragma once
// The start-up chart refresh worker. Fetch phase: the cached charts, then from the web only the
// charts still without data. Save phase: the cache files. Then it closes the wait window. It works
// on its own copy of the chart lists and hands them to the main thread at the end; every step on
// the window runs on the main thread.
#include <QPointer>
#include <memory>
#include <string>
#include "lists/AutoResetEvent.h"
#include "lists/ChartCache.h"
#include "platform/TThread.h"

class TChartPart;

class TGetTopThread : public TThread {
public:
    std::string RulesPath;                              // full path of SysCon.ini
    std::shared_ptr<AutoResetEvent> ChartRefreshEvent;
    TChartLists Charts;                                 // the lists as they were at the start
    bool CacheFresh = false;                            // freshness at the start of the refresh
    TChartFlags Fetched{};                              // the charts fetched anew
    QPointer<TChartPart> Owner;
protected:
    void Execute() override;
private:
    void FetchPhase();
    int SavePhase();
};
