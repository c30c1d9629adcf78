// The song lists in the main window: the search and chart controllers over the window's two song
// models, their views (the search edit and button, the chart labels, the pop-up menu handlers),
// the status texts, the wait window and the start-up refresh.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>

#include "app/CommandGuard.h"
#include "app/MainParts.h"
#include "app/TFrm_Main.h"
#include "lists/TChartPart.h"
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

void WireLists(TFrm_Main& f, MainParts& p) {
    auto setStatus = [&f](const QString& text) { f.Form().stat1->SetPanelText(0, text); };

    p.found = std::make_unique<SearchController>(f.foundSongs);
    SearchController* found = p.found.get();
    QObject::connect(found, &SearchController::statusChanged, found, setStatus);
    TSearchWidgets sw;
    sw.edt_search = f.Form().edt_search;
    sw.btn_search = f.Form().btn_search;
    sw.lv_Search = f.Form().lv_Search;
    sw.lv_top = f.Form().lv_top;
    sw.nb1 = f.Form().nb1;
    p.search = std::make_unique<TSearchPart>(sw, found);
    TSearchPart* search = p.search.get();
    QObject::connect(search, &TSearchPart::searchRequested, found,
                     [&f, found](const QString& keyword) { found->Start(keyword, f.Form().rg_type->ItemIndex()); });
    QObject::connect(f.Form().btn_search, &QPushButton::clicked, search, [search] { search->btn_searchClick(); });
    QObject::connect(f.Form().A6, &QAction::triggered, search, [search] { search->A6Click(); });
    QObject::connect(f.Form().U1, &QAction::triggered, search, [search] { search->U1Click(); });
    QObject::connect(f.pm_down, &QMenu::aboutToShow, search, [&f, search] {
        search->pm_downPopup(f.PopupComponent, f.Form().U1, SeparatorBefore(f.pm_down, f.Form().U1));
        // The menu bar keeps its own enabled refresh item; the popup offers it on the chart list only.
        f.Form().Act_RefreshTop->setVisible(f.PopupComponent == f.Form().lv_top);
    });
    QObject::connect(f.pm_down, &QMenu::aboutToHide, f.Form().Act_RefreshTop,
                     [&f] { f.Form().Act_RefreshTop->setVisible(true); });

    p.charts = std::make_unique<ChartController>(f.chartSongs, ConfigInfo);
    ChartController* charts = p.charts.get();
    QObject::connect(charts, &ChartController::statusChanged, charts, setStatus);
    TChartWidgets cw;
    const std::vector<TClickLabel*> labels = f.ChartLabels();
    for (size_t n = 0; n < cw.labels.size() && n < labels.size(); ++n) cw.labels[n] = labels[n];
    cw.lv_top = f.Form().lv_top;
    cw.nb1 = f.Form().nb1;
    cw.pbar = f.Form().pbar;
    p.chartView = std::make_unique<TChartPart>(cw, charts);
    QObject::connect(&f, &TFrm_Main::startupRefreshDue, charts, Guard(&f, [charts] { charts->StartupRefresh(); }));
    QObject::connect(f.Form().Act_RefreshTop, &QAction::triggered, charts, [charts] { charts->RefreshShown(); });
}
