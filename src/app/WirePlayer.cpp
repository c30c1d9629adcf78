// The player in the main window: the play list and transport, the lyrics box and its menu, the
// volume, the Flash page, and the job list's way to start playback after a download.
#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

#include "app/CommandGuard.h"
#include "app/MainParts.h"
#include "app/TFrm_Main.h"
#include "jobs/TDownList.h"
#include "jobs/TFrm_del.h"
#include "player/LyricsViewMenu.h"
#include "player/PlayerPart.h"
#include "player/VolumeControl.h"
#include "ui_TFrm_Main.h"
#include "widgets/Dialogs.h"
#include "widgets/StatusBar.h"

void WirePlayer(TFrm_Main& f, MainParts& p) {
    TPlayerWidgets w;
    w.lv_list = f.Form().lv_list;
    w.pb1 = f.Form().pb1;
    w.pb2 = f.Form().pb2;
    w.btn_loop = f.Form().btn_loop;
    w.btn_ran = f.Form().btn_ran;
    w.pgc1 = f.Form().pgc1;
    w.flashPage = f.Form().ts_Flash;
    w.wb1 = f.Form().wb1;
    w.dialogParent = &f;

    // Returns a default TDeleteChoice when Execute reports the dialog was not accepted; otherwise
    // it carries the dialog's Confirmed and DeleteFiles answers.
    auto confirmDelete = [&f, &p] {
        // The delete dialog is the jobs' Frm_del, made right after this window.
        TFrm_del* dialog = p.deleteDialog.get();
        // With no shared dialog in p, a new TFrm_del parented to the window is created on this
        // call.
        if (!dialog) dialog = new TFrm_del(&f);
        if (!dialog->Execute()) return TDeleteChoice{};
        return TDeleteChoice{dialog->Confirmed, dialog->DeleteFiles};
    };
    // confirmDelete captures f and p by reference, so both must outlive the player part that holds
    // it.
    p.player = std::make_unique<TPlayerPart>(w, ConfigInfo, confirmDelete);
    TPlayerPart* player = p.player.get();
    QObject::connect(&player->Core, &PlaybackController::statusChanged, f.Form().stat1,
                     [&f](const QString& text) { f.Form().stat1->SetPanelText(0, text); });
    // Only the paused and playing images are handed over, taken from il1 at the same indices the
    // model uses.
    player->Core.PlayList.SetStateIcons({{PlayListModel::kImagePaused, f.il1.Icon(PlayListModel::kImagePaused)},
                                         {PlayListModel::kImagePlaying, f.il1.Icon(PlayListModel::kImagePlaying)}});
    // The header has its sections once the model is set.
    const int widths[PlayColumn::Count] = {200, 50, 100, 200, 200};
    // Widths follow PlayColumn order, so column 0 gets 200 and column 1 gets 50; the array length
    // is tied to PlayColumn::Count.
    for (int column = 0; column < PlayColumn::Count; ++column) f.Form().lv_list->setColumnWidth(column, widths[column]);
    QObject::connect(&f, &TFrm_Main::playListScanDue, player, Guard(&f, [player] { player->Core.ScanPlayList(); }));

    // Each action is paired with a member-function pointer so that one loop can wire all eight
    // commands the same way.
    const std::pair<QAction*, void (TPlayerPart::*)()> actions[] = {
        {f.Form().Act_play, &TPlayerPart::Act_playExecute},   {f.Form().Act_Ps, &TPlayerPart::Act_PsExecute},
        {f.Form().Act_Pstop, &TPlayerPart::Act_PstopExecute}, {f.Form().Act_prv, &TPlayerPart::Act_prvExecute},
        {f.Form().Act_Next, &TPlayerPart::Act_NextExecute},   {f.Form().Act_Del, &TPlayerPart::D3Click},
        {f.Form().Act_DelAll, &TPlayerPart::D4Click},         {f.Form().S3, &TPlayerPart::S3Click},
    };
    // Each handler is called through ->* inside Guard, with the window as Guard's first argument.
    for (auto [action, handler] : actions)
        QObject::connect(action, &QAction::triggered, player, Guard(&f, [player, handler] { (player->*handler)(); }));
    QObject::connect(f.Form().lv_list, &QTreeView::doubleClicked, player,
                     Guard(&f, [player] { player->Act_playExecute(); }));
    // The loop and random buttons share a single handler, btn_loopClick.
    for (QToolButton* b : {f.Form().btn_loop, f.Form().btn_ran})
        QObject::connect(b, &QToolButton::clicked, player, [player] { player->btn_loopClick(); });

    auto* menu = new TLyricsMenu(player->Core.Lrc, &f, player);
    // Each time pm2 opens, pm2Popup is handed S3, D2 and A3.
    QObject::connect(f.pm2, &QMenu::aboutToShow, menu,
                     [&f, menu] { menu->pm2Popup(f.Form().S3, f.Form().D2, f.Form().A3); });
    QObject::connect(f.Form().D2, &QAction::triggered, menu, [menu] { menu->D2Click(); });
    QObject::connect(f.Form().A3, &QAction::triggered, menu, [menu] { menu->A3Click(); });

    // The icon lambda lets the volume control fetch il1 images by index through the window.
    auto* volume = new TVolumeControl(
        f.Form().tbar1, f.Form().btn_sd, [&f](int index) { return f.il1.Icon(index); }, &f, player);
    QObject::connect(&f, &TFrm_Main::volumeReadDue, volume, Guard(&f, [volume] { volume->ReadLineVolume(); }));

    TJobList* jobs = p.jobs.get();
    // songArrived adds a finished download to the play list; arrivedSongToPlay also starts playing
    // it, through Guard.
    QObject::connect(jobs, &TJobList::songArrived, &player->Core, &PlaybackController::AddArrivedSong);
    QObject::connect(jobs, &TJobList::arrivedSongToPlay, player,
                     Guard(&f, [player](const QString& path) { player->Core.PlayArrivedSong(path); }));
}
