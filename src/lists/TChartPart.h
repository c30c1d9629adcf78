#pragma once
// The chart lists on the window: the labels start loads of the chart controller, lv_top shows its
// model, and the start-up refresh shows pbar's steps and the wait window, which is shown without
// waiting and closed when the refresh's finished signal arrives. (The labels' hover colour is the
// window's own.)
#include <QObject>
#include <array>

#include "lists/core/ChartController.h"

class TClickLabel;
class QProgressBar;
class QStackedWidget;
class QTreeView;
class TFrm_Wait;

struct TChartWidgets {
    std::array<TClickLabel*, kChartCount> labels{};  // in chart order: lb_t5, lb_t1, lb_xy ... Lb_Flash
    QTreeView* lv_top = nullptr;
    QStackedWidget* nb1 = nullptr;  // page 0 "Top", page 1 "Search"
    QProgressBar* pbar = nullptr;
};

class TChartPart : public QObject {
    Q_OBJECT
public:
    // charts: the controller whose model lv_top shows; it outlives this view.
    TChartPart(const TChartWidgets& widgets, ChartController* charts, QObject* parent = nullptr);

    TFrm_Wait* Frm_Wait = nullptr;  // the permanent wait window, made at program start

    ChartController* Charts() const { return charts_; }

private:
    void RefreshStarted();
    void RefreshFinished();

    TChartWidgets w_;
    ChartController* charts_;
};
