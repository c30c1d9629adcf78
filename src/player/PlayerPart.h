#pragma once
// The play list and playback of the tab " 音乐播放 ": the play command with its lyrics, pause, stop,
// previous and next, loop and shuffle, the 50 ms status timer with the end-of-song advance, and
// deleting rows; Flash files are shown on the page "Flash播放".
#include <QIcon>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

#include "player/Lrc.h"
#include "player/LyricsLookup.h"
#include "player/MediaPlayer.h"

class QProgressBar;
class QTabWidget;
class QAbstractButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TFlashPage;
class TLyricsView;
class PositionBarSeek;

struct TPlayerWidgets {
    QTreeWidget* lv_list = nullptr;
    QProgressBar* pb1 = nullptr;
    QWidget* pb2 = nullptr;           // the lyrics box
    QAbstractButton* btn_loop = nullptr;
    QAbstractButton* btn_ran = nullptr;
    QTabWidget* pgc1 = nullptr;
    QWidget* flashPage = nullptr;     // the page "Flash播放" of pgc1
    QWidget* wb1 = nullptr;           // where the Flash view goes
    QWidget* dialogParent = nullptr;
};

struct TDeleteChoice {
    bool confirmed = false;
    bool deleteFiles = false;
};

struct TPlayerHooks {
    std::function<void(const QString&)> setStatus;   // status panel 0
    std::function<QIcon(int)> stateIcon;             // il1's picture of a state index
    std::function<TDeleteChoice()> confirmDelete;    // the delete dialog Frm_del, shown modally
};

class TPlayerPart : public QObject {
    Q_OBJECT
public:
    TPlayerPart(const TPlayerWidgets& widgets, TPlayerHooks hooks, QObject* parent = nullptr);
    ~TPlayerPart() override;

    TLrc Lrc;              // the one lyrics document
    TMediaPlayer mp1;
    QTimer tmr_Stat;       // 50 ms, the status and the end-of-song advance
    TLyricsLookup Lookup;
    // The row last started by the play command; none at start and after its row is deleted.
    QTreeWidgetItem* CurrentSong = nullptr;

    TLyricsView* LyricsView() const { return view_; }
    TFlashPage* FlashPage() const { return flash_; }

    void ScanPlayList();
    void Act_playExecute();
    void Act_PsExecute();
    void Act_PstopExecute();
    void Act_prvExecute();
    void Act_NextExecute();
    void btn_loopClick();
    void tmr_StatTimer();
    void D3Click();
    void D4Click();
    void S3Click();

    // Something plays or is paused (a download then does not start playback).
    bool Busy();
    // The lyrics clock: the song's position, none while the player is stopped.
    std::optional<int64_t> LyricsClock();
    // The state image a row shows: 2 playing, 1 paused, -1 none.
    static int StateImageOf(const QTreeWidgetItem* row);

private:
    QTreeWidgetItem* SelectedRow() const;
    void SelectRow(QTreeWidgetItem* row);
    void SetStateImage(QTreeWidgetItem* row, int index);
    void Status(const QString& text);
    void StartLyrics(const std::string& lyricsPath);
    void ClearLyrics();
    bool LyricsBelongToCurrentSong() const;
    void Forget(const QTreeWidgetItem* row);   // a row about to be deleted
    void StepTo(int index, bool forward);

    TPlayerWidgets w_;
    TPlayerHooks hooks_;
    TLyricsView* view_;
    TFlashPage* flash_;
    PositionBarSeek* seekBar_;
    QTreeWidgetItem* lyricsSong_ = nullptr;   // the row whose lyrics the document holds
};
