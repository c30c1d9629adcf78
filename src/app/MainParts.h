#pragma once
// The subsystems of the main window, each a core and its view, made and connected by the Wire
// step (app/Wiring.h) and owned by the window. Members go in creation order, so they are
// destroyed in the reverse one: views before the cores they show, all before the window's widgets.
#include <memory>

#include "desktop/core/DesktopNotifier.h"
#include "desktop/core/MprisBridge.h"
#include "jobs/TDownList.h"
#include "jobs/TFrm_del.h"
#include "jobs/core/TJobCreation.h"
#include "jobs/core/TJobList.h"
#include "lists/TChartPart.h"
#include "lists/TSearchPart.h"
#include "lists/core/ChartController.h"
#include "lists/core/SearchController.h"
#include "player/PlayerPart.h"

struct MainParts {
    // The song lists: the search result and the charts over the window's two song models.
    std::unique_ptr<SearchController> found;
    std::unique_ptr<TSearchPart> search;
    std::unique_ptr<ChartController> charts;
    std::unique_ptr<TChartPart> chartView;
    // The download jobs, lv_down over them, and job creation from the song lists.
    std::unique_ptr<TJobList> jobs;
    std::unique_ptr<TDownList> downloads;
    std::unique_ptr<TJobCreation> creation;
    // The play list, playback and lyrics.
    std::unique_ptr<TPlayerPart> player;
    // The player's media controls on the session bus, and notifications of ended jobs.
    std::unique_ptr<MprisBridge> mpris;
    std::unique_ptr<DesktopNotifier> notifier;
    // The delete dialog Frm_del, made after the window's creation (CreateDialogs).
    std::unique_ptr<TFrm_del> deleteDialog;
};
