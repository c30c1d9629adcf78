// The download jobs in the main window: the job list and its messages, lv_down with its commands
// and popup, job creation from the song lists, the delete dialog, and the tray's question.
#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTreeWidget>

#include "app/MainParts.h"
#include "app/TFrm_Main.h"
#include "jobs/core/JobStore.h"
#include "jobs/TDownList.h"
#include "jobs/TFrm_del.h"
#include "jobs/core/TJobCreation.h"
#include "jobs/core/TJobList.h"
#include "lists/TSearchPart.h"
#include "ui_TFrm_Main.h"
#include "widgets/RadioGroup.h"
#include "widgets/StatusBar.h"

namespace {

// pm_job gets items of its own (P5, P6, K2, D5, A7) that run the shared actions, so that enabling
// them as the selected row asks leaves the main menu and the tool bar alone.
QAction* PopupItem(QMenu* menu, QAction* action, const char* name) {
    auto* item = new QAction(action->icon(), action->text(), menu);
    item->setObjectName(name);
    item->setShortcut(action->shortcut());
    item->setShortcutContext(Qt::WidgetShortcut);  // shown only; the shared action owns the key
    QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
    return item;
}

}  // namespace

void WireJobs(TFrm_Main& f, MainParts& p) {
    const Ui::TFrm_Main* ui = &f.Form();
    p.jobs = std::make_unique<TJobList>(ConfigInfo, &f);
    TJobList* jobs = p.jobs.get();
    f.SetMessageHandler(WM_TRANSFER_DONE, [jobs](intptr_t slot, intptr_t) { jobs->OnTransferDone(slot); });
    f.SetMessageHandler(WM_ADDRESS_DONE, [jobs](intptr_t slot, intptr_t failed) { jobs->OnAddressDone(slot, failed); });
    QObject::connect(jobs, &TJobList::runningJobsChanged, &f, &TFrm_Main::SetRunningJobs);
    // The program ends without waiting for its transfers: the jobs still to do are kept for the next
    // start with their part files, every other part file goes.
    QObject::connect(&f, &TFrm_Main::Ended, jobs, [jobs] { KeepJobsAtExit(*jobs, JobStorePath()); });

    QList<QIcon> stateImages;
    for (int index = 0; index < f.il3.Count(); ++index) stateImages << f.il3.Icon(index);
    jobs->Rows()->SetStateImages(stateImages);
    p.downloads = std::make_unique<TDownList>(jobs, ui->lv_down, ui->mmo1, nullptr);
    TDownList* list = p.downloads.get();

    QObject::connect(ui->Act_start, &QAction::triggered, list, [list] { list->Act_startExecute(); });
    QObject::connect(ui->Act_Pause, &QAction::triggered, list, [list] { list->Act_PauseExecute(); });
    QObject::connect(ui->Act_Skip, &QAction::triggered, list, [list] { list->Act_SkipExecute(); });
    QObject::connect(ui->act_jobDel, &QAction::triggered, list, [list] { list->D5Click(); });
    QObject::connect(ui->act_jobDelall, &QAction::triggered, list, [list] { list->A7Click(); });
    QItemSelectionModel* selection = ui->lv_down->selectionModel();
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, list, [list, selection] {
        const QModelIndexList selected = selection->selectedRows();
        if (!selected.isEmpty()) list->lv_downSelectItem(selected.first(), true);
    });

    QMenu* pm = f.pm_job;
    pm->clear();
    QAction* P5 = PopupItem(pm, ui->Act_start, "P5");
    QAction* P6 = PopupItem(pm, ui->Act_Pause, "P6");
    QAction* K2 = PopupItem(pm, ui->Act_Skip, "K2");
    QAction* D5 = PopupItem(pm, ui->act_jobDel, "D5");
    QAction* A7 = PopupItem(pm, ui->act_jobDelall, "A7");
    pm->addActions({P5, P6});
    pm->addSeparator();
    pm->addAction(K2);
    pm->addSeparator();
    pm->addActions({D5, A7});
    QObject::connect(pm, &QMenu::aboutToShow, list, [list, P5, P6, K2, D5] { list->pm_jobPopup(P5, P6, K2, D5); });

    // Job creation takes the songs the lists hand over, with their row identities.
    p.creation = std::make_unique<TJobCreation>(jobs);
    TJobCreation* creation = p.creation.get();
    QObject::connect(creation, &TJobCreation::statusChanged, creation,
                     [stat = ui->stat1](const QString& text) { stat->SetPanelText(0, text); });
    TSearchPart* search = p.search.get();
    QObject::connect(ui->Act_Down, &QAction::triggered, search, [search] { search->ChooseSelectedSongs(); });
    QObject::connect(search, &TSearchPart::songsChosen, creation,
                     [creation, rg = ui->rg_type](const std::vector<SongListModel::Entry>& songs, bool fromSearch) {
                         std::vector<TChosenSong> chosen;
                         for (const SongListModel::Entry& e : songs) chosen.push_back({e.song, e.identity});
                         creation->AddJobs(chosen, fromSearch, rg->ItemIndex());
                     });
}

void RestoreKeptJobs(TFrm_Main& f, const StoredJobs& kept) {
    f.Parts()->jobs->RestoreJobs(kept.jobs);
    QStringList notes;
    if (!kept.jobs.empty()) notes << QStringLiteral("已恢复上次退出时的 %1 个任务").arg(kept.jobs.size());
    if (kept.droppedJobs > 0 || kept.unreadable) notes << QStringLiteral("上次保存的任务有无法读取的部分，已忽略");
    if (kept.droppedParts > 0)
        notes << QStringLiteral("%1 个任务的已下载数据不可用，将重新下载").arg(kept.droppedParts);
    if (!notes.isEmpty()) f.Form().stat1->SetPanelText(0, notes.join(QStringLiteral("，")));
}
