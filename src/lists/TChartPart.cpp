/*
 * Ties the chart widgets to the chart controller. Each label click opens its chart, lv_top shows
 * the controller's model, and the controller's signals switch nb1 to the chart page, show
 * messages, and drive pbar and the wait window during a refresh.
 */
#include "lists/TChartPart.h"

#include <QProgressBar>
#include <QStackedWidget>
#include <QTreeView>

#include "lists/TFrm_Wait.h"
#include "widgets/ClickLabel.h"
#include "widgets/Dialogs.h"

TChartPart::TChartPart(const TChartWidgets& widgets, ChartController* charts, QObject* parent)
    : QObject(parent), w_(widgets), charts_(charts) {
    for (int n = 0; n < kChartCount; ++n) {
        TClickLabel* label = w_.labels[static_cast<size_t>(n)];
        // n is captured by value, so each label opens its own chart; a missing label is skipped.
        if (label) connect(label, &TClickLabel::clicked, charts_, [this, n] { charts_->Open(n); });
    }
    if (w_.lv_top && w_.lv_top->model() != charts_->Shown()) w_.lv_top->setModel(charts_->Shown());
    connect(charts_, &ChartController::chartPageShown, this, [this] { w_.nb1->setCurrentIndex(0); });
    connect(charts_, &ChartController::messageRequested, this,
            [this](const QString& text) { Dialogs::ShowMessage(w_.lv_top->window(), text); });
    connect(charts_, &ChartController::refreshStarted, this, &TChartPart::RefreshStarted);
    connect(charts_, &ChartController::refreshStepped, this, [this] {
        if (w_.pbar) w_.pbar->setValue(w_.pbar->value() + 1);
    });
    connect(charts_, &ChartController::refreshFinished, this, &TChartPart::RefreshFinished);
}

void TChartPart::RefreshStarted() {
    if (w_.pbar) {
        // The range is fixed at 10 steps, and each refreshStepped adds one.
        w_.pbar->setRange(0, 10);
        w_.pbar->setValue(0);
        w_.pbar->setVisible(true);
    }
    // Made on the first refresh when none was set, then reused. Arm clears a Finish left by an
    // earlier refresh, so this show is not swallowed.
    if (!Frm_Wait) Frm_Wait = new TFrm_Wait(w_.lv_top->window());
    Frm_Wait->Arm();
    Frm_Wait->ShowWhileWorking();
}

void TChartPart::RefreshFinished() {
    if (w_.pbar) {
        w_.pbar->setValue(0);
        w_.pbar->setVisible(false);
    }
    if (Frm_Wait) Frm_Wait->Finish();
}
