// The player in the main window: the play list and transport, the lyrics box and its menu, the
// volume, the Flash page, and the job list's way to start playback after a download.
#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

#include "app/TFrm_Main.h"
#include "jobs/TDownList.h"
#include "jobs/TFrm_del.h"
#include "player/LyricsViewMenu.h"
#include "player/PlayerPart.h"
#include "player/VolumeControl.h"
#include "ui_TFrm_Main.h"
#include "widgets/Dialogs.h"
#include "widgets/StatusBar.h"

namespace {
// An error no handler caught ends only its command, shown in the general error box.
template <class Fn>
auto Guard(TFrm_Main& f, Fn fn) {
    return [&f, fn] {
        try {
            fn();
        } catch (const std::exception& e) {
            Dialogs::ShowMessage(&f, QString::fromUtf8(e.what()));
        }
    };
}
}  // namespace

void WirePlayer(TFrm_Main& f) {
    TPlayerWidgets w;
    w.lv_list = f.ui->lv_list;
    w.pb1 = f.ui->pb1;
    w.pb2 = f.ui->pb2;
    w.btn_loop = f.ui->btn_loop;
    w.btn_ran = f.ui->btn_ran;
    w.pgc1 = f.ui->pgc1;
    w.flashPage = f.ui->ts_Flash;
    w.wb1 = f.ui->wb1;
    w.dialogParent = &f;

    auto confirmDelete = [&f] {
        // The delete dialog is the jobs' Frm_del, made right after this window.
        TFrm_del* dialog = f.Part<TFrm_del>();
        if (!dialog) dialog = new TFrm_del(&f);
        if (!dialog->Execute()) return TDeleteChoice{};
        return TDeleteChoice{dialog->Confirmed, dialog->DeleteFiles};
    };
    TPlayerPart* player = f.AddPart(std::make_unique<TPlayerPart>(w, confirmDelete));
    QObject::connect(&player->Core, &PlaybackController::statusChanged, f.ui->stat1,
                     [&f](const QString& text) { f.ui->stat1->SetPanelText(0, text); });
    player->Core.PlayList.SetStateIcons({{PlayListModel::kImagePaused, f.il1.Icon(PlayListModel::kImagePaused)},
                                    {PlayListModel::kImagePlaying, f.il1.Icon(PlayListModel::kImagePlaying)}});
    // The header has its sections once the model is set.
    const int widths[PlayColumn::Count] = {200, 50, 100, 200, 200};
    for (int column = 0; column < PlayColumn::Count; ++column) f.ui->lv_list->setColumnWidth(column, widths[column]);
    f.scanPlayList = [player] { player->Core.ScanPlayList(); };

    const std::pair<QAction*, void (TPlayerPart::*)()> actions[] = {
        {f.ui->Act_play, &TPlayerPart::Act_playExecute}, {f.ui->Act_Ps, &TPlayerPart::Act_PsExecute},
        {f.ui->Act_Pstop, &TPlayerPart::Act_PstopExecute}, {f.ui->Act_prv, &TPlayerPart::Act_prvExecute},
        {f.ui->Act_Next, &TPlayerPart::Act_NextExecute}, {f.ui->Act_Del, &TPlayerPart::D3Click},
        {f.ui->Act_DelAll, &TPlayerPart::D4Click}, {f.ui->S3, &TPlayerPart::S3Click},
    };
    for (auto [action, handler] : actions)
        QObject::connect(action, &QAction::triggered, player, Guard(f, [player, handler] { (player->*handler)(); }));
    QObject::connect(f.ui->lv_list, &QTreeView::doubleClicked, player,
                     Guard(f, [player] { player->Act_playExecute(); }));
    for (QToolButton* b : {f.ui->btn_loop, f.ui->btn_ran})
        QObject::connect(b, &QToolButton::clicked, player, [player] { player->btn_loopClick(); });

    auto* menu = new TLyricsMenu(player->Core.Lrc, &f, player);
    QObject::connect(f.pm2, &QMenu::aboutToShow, menu, [&f, menu] { menu->pm2Popup(f.ui->S3, f.ui->D2, f.ui->A3); });
    QObject::connect(f.ui->D2, &QAction::triggered, menu, [menu] { menu->D2Click(); });
    QObject::connect(f.ui->A3, &QAction::triggered, menu, [menu] { menu->A3Click(); });

    auto* volume = new TVolumeControl(f.ui->tbar1, f.ui->btn_sd, [&f](int index) { return f.il1.Icon(index); }, &f, player);
    f.readVolume = [volume] { return volume->ReadLineVolume(); };

    if (auto* downloads = f.Part<TDownList>()) {
        QObject::connect(downloads, &TDownList::songArrived, &player->Core, &PlaybackController::AddArrivedSong);
        QObject::connect(downloads, &TDownList::arrivedSongToPlay, player,
                         [&f, player](const QString& path) { Guard(f, [player, path] { player->Core.PlayArrivedSong(path); })(); });
    }
}
