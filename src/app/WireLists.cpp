// The song lists in the main window: the search and chart controllers over the window's two song
// models, their views (the search edit and button, the chart labels, the pop-up menu handlers),
// the status texts, the wait window and the start-up refresh.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>

#include "app/TFrm_Main.h"
#include "lists/TChartPart.h"
#include "lists/TFrm_Wait.h"
#include "lists/TSearchPart.h"
#include "ui_TFrm_Main.h"
#include "widgets/ClickLabel.h"
#include "widgets/RadioGroup.h"
#include "widgets/StatusBar.h"

namespace {
// The separator that stands right before an item of a menu.
QAction* SeparatorBefore(QMenu* menu, QAction* item) {
    const QList<QAction*> actions = menu->actions();
    const qsizetype at = actions.indexOf(item);
    return at > 0 && actions[at - 1]->isSeparator() ? actions[at - 1] : nullptr;
}
}  // namespace

void WireLists(TFrm_Main& f) {
    auto setStatus = [&f](const QString& text) { f.ui->stat1->SetPanelText(0, text); };

    SearchController* found = f.AddPart(std::make_unique<SearchController>(f.foundSongs));
    QObject::connect(found, &SearchController::statusChanged, found, setStatus);
    TSearchWidgets sw;
    sw.edt_search = f.ui->edt_search;
    sw.btn_search = f.ui->btn_search;
    sw.lv_Search = f.ui->lv_Search;
    sw.lv_top = f.ui->lv_top;
    sw.nb1 = f.ui->nb1;
    TSearchPart* search = f.AddPart(std::make_unique<TSearchPart>(sw, found));
    QObject::connect(search, &TSearchPart::searchRequested, found,
                     [&f, found](const QString& keyword) { found->Start(keyword, f.ui->rg_type->ItemIndex()); });
    QObject::connect(f.ui->btn_search, &QPushButton::clicked, search, [search] { search->btn_searchClick(); });
    QObject::connect(f.ui->A6, &QAction::triggered, search, [search] { search->A6Click(); });
    QObject::connect(f.ui->U1, &QAction::triggered, search, [search] { search->U1Click(); });
    QObject::connect(f.pm_down, &QMenu::aboutToShow, search, [&f, search] {
        search->pm_downPopup(f.PopupComponent, f.ui->U1, SeparatorBefore(f.pm_down, f.ui->U1));
        // The menu bar keeps its own enabled refresh item; the popup offers it on the chart list only.
        f.ui->Act_RefreshTop->setVisible(f.PopupComponent == f.ui->lv_top);
    });
    QObject::connect(f.pm_down, &QMenu::aboutToHide, f.ui->Act_RefreshTop, [&f] { f.ui->Act_RefreshTop->setVisible(true); });

    ChartController* charts = f.AddPart(std::make_unique<ChartController>(f.chartSongs));
    QObject::connect(charts, &ChartController::statusChanged, charts, setStatus);
    TChartWidgets cw;
    const std::vector<TClickLabel*> labels = f.ChartLabels();
    for (size_t n = 0; n < cw.labels.size() && n < labels.size(); ++n) cw.labels[n] = labels[n];
    cw.lv_top = f.ui->lv_top;
    cw.nb1 = f.ui->nb1;
    cw.pbar = f.ui->pbar;
    TChartPart* chartView = f.AddPart(std::make_unique<TChartPart>(cw, charts));
    f.createWaitWindow = [&f, chartView] { chartView->Frm_Wait = new TFrm_Wait(&f); };
    f.startupChartRefresh = [charts] { charts->StartupRefresh(); };
    QObject::connect(f.ui->Act_RefreshTop, &QAction::triggered, charts, [charts] { charts->RefreshShown(); });
}
