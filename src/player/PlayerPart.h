#pragma once
// The player's view on the tab " 音乐播放 ": lv_list over the play-list model, the position bar
// pb1 (also a seek bar), the lyrics box, loop and shuffle buttons, and the page "Flash播放" for
// Flash files, all following the playback core. The commands act on the row selected in lv_list.
#include <QObject>
#include <functional>

#include "player/core/PlaybackController.h"

class QProgressBar;
class QTabWidget;
class QAbstractButton;
class QTreeView;
class QWidget;
class TFlashPage;
class TLyricsView;
class PositionBarSeek;

struct TPlayerWidgets {
    QTreeView* lv_list = nullptr;
    QProgressBar* pb1 = nullptr;
    QWidget* pb2 = nullptr;  // the lyrics box
    QAbstractButton* btn_loop = nullptr;
    QAbstractButton* btn_ran = nullptr;
    QTabWidget* pgc1 = nullptr;
    QWidget* flashPage = nullptr;  // the page "Flash播放" of pgc1
    QWidget* wb1 = nullptr;        // where the Flash view goes
    QWidget* dialogParent = nullptr;
};

struct TDeleteChoice {
    bool confirmed = false;
    bool deleteFiles = false;
};

class TPlayerPart : public QObject {
    Q_OBJECT
public:
    using SongId = PlaybackController::SongId;

    // confirmDelete shows the delete dialog Frm_del modally.
    // `config`: the settings record; the loop and shuffle buttons set its LoopPlay and RandomPlay.
    TPlayerPart(const TPlayerWidgets& widgets, TConfigInfo& config, std::function<TDeleteChoice()> confirmDelete,
                QObject* parent = nullptr);
    ~TPlayerPart() override;

    PlaybackController Core;

    TLyricsView* LyricsView() const { return view_; }
    TFlashPage* FlashPage() const { return flash_; }

    void Act_playExecute();
    void Act_PsExecute() { Core.Pause(); }
    void Act_PstopExecute() { Core.Stop(); }
    void Act_prvExecute() { Core.Previous(); }
    void Act_NextExecute() { Core.Next(); }
    void btn_loopClick();
    void D3Click();
    void D4Click();
    void S3Click() { Core.SaveLyrics(); }

private:
    SongId SelectedRow() const;
    void SelectRow(SongId id);

    TPlayerWidgets w_;
    TConfigInfo& config_;
    std::function<TDeleteChoice()> confirmDelete_;
    TLyricsView* view_;
    TFlashPage* flash_;
    PositionBarSeek* seekBar_;
};
