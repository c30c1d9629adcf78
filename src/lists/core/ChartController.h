#pragma once
// The ten chart lists without widgets: a click loads a chart from memory, its cache file or the
// web, the refresh command fetches the shown chart anew, and the start-up refresh runs the
// TGetTopThread worker. Cache and web work runs on workers; the chart model is filled in one
// reset. One load at a time: a click while one runs is kept, and the last such click is loaded
// once the running load ends. Statuses: "正在加载数据,请稍候...", then "加载数据完毕。" or
// "加载数据失败，请检查网络状态，稍后再试。" (a failed refresh adds its own text).
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include "lists/core/AutoResetEvent.h"
#include "lists/core/ChartCache.h"
#include "lists/core/SongListModel.h"
#include "service/ConfigInfo.h"

struct ChartLoad;
struct RefreshReport;

class ChartController : public QObject {
    Q_OBJECT
public:
    // shown: the model lv_top shows; it outlives this controller.
    // `config`: the settings record, whose LastTime the start-up refresh reads and renews.
    ChartController(SongListModel* shown, TConfigInfo& config, QObject* parent = nullptr);

    TChartLists ChartLists;
    int CurrentChart = 0;
    std::shared_ptr<AutoResetEvent> ChartRefreshEvent;  // while the start-up refresh runs

    bool ChartLoading() const { return loading_; }
    SongListModel* Shown() const { return shown_; }

    void Open(int chart);  // a chart label's click
    void RefreshShown();   // the refresh command; ignored while a load runs
    // Writes SysCon.ini when missing (throws IniWriteError when it cannot) and starts the worker;
    // refreshFinished follows on every path, then SysCon.ini is gone.
    void StartupRefresh();

signals:
    void statusChanged(const QString& text);
    void messageRequested(const QString& text);  // a message box on the window
    void chartPageShown();                       // the chart page comes to the front
    void refreshStarted();
    void refreshStepped();  // one chart of the start-up refresh done
    void refreshFinished();

private:
    uint64_t BeginLoad();
    void EndLoad();
    // A worker's load has come back: shown unless a later load took over; `notArrived` is the
    // status when the load brought no list.
    void FinishLoad(uint64_t generation, int chart, const ChartLoad& load, const QString& notArrived);
    void ShowChart(int chart);
    void OnRefreshReport(const RefreshReport& report);
    void RefreshEnded(TChartLists charts, bool cacheSaved, const std::string& rules);

    SongListModel* shown_;
    TConfigInfo& config_;
    bool loading_ = false;
    int pending_ = -1;         // the last click while a load ran
    uint64_t generation_ = 0;  // a result of an older load is dropped
};
