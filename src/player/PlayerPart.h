#pragma once
// The play list and playback of the tab " 音乐播放 ": lv_list shows the play-list model; the play
// command with its lyrics, pause, stop, previous and next, loop and shuffle, the 50 ms status timer
// with the end-of-song advance, and deleting rows; Flash files are shown on the page "Flash播放".
// A song without a lyrics file starts once the web lookup for its lyrics has ended; the window
// keeps working meanwhile, and a newer play command or stop drops the lookup's answer.
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

#include "player/core/Lrc.h"
#include "player/core/LyricsLookup.h"
#include "player/core/MediaPlayer.h"
#include "player/core/PlayListModel.h"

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

class TPlayerPart : public QObject {
    Q_OBJECT
public:
    using SongId = PlayListModel::SongId;

    // confirmDelete shows the delete dialog Frm_del modally.
    TPlayerPart(const TPlayerWidgets& widgets, std::function<TDeleteChoice()> confirmDelete,
                QObject* parent = nullptr);
    ~TPlayerPart() override;

    PlayListModel PlayList;   // what lv_list shows
    TLrc Lrc;                 // the one lyrics document
    TMediaPlayer mp1;
    QTimer tmr_Stat;          // 50 ms, the status and the end-of-song advance
    TLyricsLookup Lookup;
    // The row last started by the play command; 0 at start and after its row is deleted.
    SongId CurrentSong = 0;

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

    // A downloaded song (its full path) gets a row at the end of the list.
    void AddArrivedSong(const QString& path);
    // Plays the song that arrived last, whatever row is selected, unless something plays.
    void PlayArrivedSong(const QString& path);

    // Something plays or is paused, or a song waits for its lyrics.
    bool Busy();
    // The lyrics clock: the song's position, none while the player is stopped.
    std::optional<int64_t> LyricsClock();

signals:
    void statusChanged(const QString& text);   // status panel 0

private:
    SongId SelectedRow() const;
    void SelectRow(SongId id);
    void Status(const QString& text);
    void LyricsLookupFinished(quint64 id, const QString& lyricsPath);
    void StartPlayback(const std::string& lyricsPath, bool fetched);
    void StartLyrics(const std::string& lyricsPath);
    void ClearLyrics();
    bool LyricsBelongToCurrentSong() const;
    void RemoveRow(SongId id);
    void StepTo(int index, bool forward);

    TPlayerWidgets w_;
    std::function<TDeleteChoice()> confirmDelete_;
    TLyricsView* view_;
    TFlashPage* flash_;
    PositionBarSeek* seekBar_;
    SongId lyricsSong_ = 0;       // the row whose lyrics the document holds
    quint64 pendingLookup_ = 0;   // the lookup the current song waits for; 0 none
    SongId arrivedSong_ = 0;      // the row of the song that arrived last
};
