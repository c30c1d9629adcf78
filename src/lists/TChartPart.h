#pragma once
// The ten chart lists: the chart load on click (memory, cache, web), show chart, and the start-up
// refresh with its worker and wait window. (The labels' hover colour is the window's own.)
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include "lists/AutoResetEvent.h"
#include "lists/ChartCache.h"

class TClickLabel;
class QProgressBar;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TFrm_Wait;

struct TChartWidgets {
    std::array<TClickLabel*, kChartCount> labels{};   // in chart order: lb_t5, lb_t1, lb_xy ... Lb_Flash
    QTreeWidget* lv_top = nullptr;
    QStackedWidget* nb1 = nullptr;               // page 0 "Top", page 1 "Search"
    QProgressBar* pbar = nullptr;
};

struct TChartHooks {
    std::function<void(const QString&)> setStatus;   // first panel of the status bar
};

class TChartPart : public QObject {
    Q_OBJECT
public:
    TChartPart(const TChartWidgets& widgets, TChartHooks hooks, QObject* parent = nullptr);

    TChartLists ChartLists;
    int CurrentChart = 0;
    bool ChartLoading = false;
    std::shared_ptr<AutoResetEvent> ChartRefreshEvent;
    TFrm_Wait* Frm_Wait = nullptr;   // the permanent wait window, made at program start

    void Act_GetTopExecute(QObject* sender);
    // Fetches the shown chart anew and replaces its cache file; a failed fetch keeps the old rows.
    void RefreshShownChart();
    void LoadCache(int chart);
    void ShowChart(int chart);

    // The start-up refresh: starts the worker and holds the window in the wait window until the
    // worker has finished. Throws IniWriteError when the rules file cannot be written.
    void ChartRefresh();

    // The row behind an item of lv_top (its index is stored in column 0); null for others.
    TSongRow RowOfItem(QTreeWidgetItem* item) const;

    // Steps the refresh worker has the main thread run.
    void SetStatus(const QString& text) const;
    void StepProgress();
    void RefreshFinished(TChartLists charts, bool cacheSaved);

private:
    int ChartOfLabel(const QObject* sender) const;
    void LoadFromWeb(int chart, TSongSInfo& list);

    TChartWidgets w_;
    TChartHooks hooks_;
};
