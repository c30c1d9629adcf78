#pragma once
// Playback over the play list, without widgets: the play command with its lyrics, pause, stop,
// previous and next, loop and shuffle, the 50 ms status timer with the end-of-song advance,
// deleting rows, saving the current song's lyrics, and songs that arrive from downloads. The view
// feeds it the selected row and the position it shows, and follows its signals.
// A song without a lyrics file starts once the web lookup for its lyrics has ended; the window
// keeps working meanwhile, and a newer play command or stop drops the lookup's answer.
#include <QObject>
#include <QTimer>

#include <optional>

#include "player/core/Lrc.h"
#include "player/core/LyricsLookup.h"
#include "player/core/MediaPlayer.h"
#include "player/core/PlayListModel.h"
#include "service/ConfigInfo.h"

class PlaybackController : public QObject {
    Q_OBJECT
public:
    using SongId = PlayListModel::SongId;
    enum class DeleteResult { Deleted, Refused, NoRow };

    // `config`: the settings record; the save folder and the loop and shuffle modes count as they are
    // when used.
    explicit PlaybackController(const TConfigInfo& config, QObject* parent = nullptr);

    PlayListModel PlayList;  // what lv_list shows
    TLrc Lrc;                // the one lyrics document
    TMediaPlayer mp1;
    QTimer tmr_Stat;  // 50 ms, the status and the end-of-song advance
    TLyricsLookup Lookup;
    // The row last started by the play command; 0 at start and after its row is deleted.
    SongId CurrentSong = 0;

    // Appends the songs of the save folder in one insertion.
    void ScanPlayList();
    // The play command on a row: a paused song resumes whatever the row, a Flash file goes to the
    // Flash page, any other song (re)starts.
    void Play(SongId row);
    void Pause();
    void Stop();
    void Previous();
    void Next();
    void tmr_StatTimer();
    // Deleting a row: refused for the song that plays, is paused or waits for its lyrics.
    DeleteResult DeleteRow(SongId row, bool deleteFiles);
    // Deleting all rows but that song.
    void DeleteAll(bool deleteFiles);
    // "保存并关联歌词": only the current song's own lyrics are saved and associated with it, and
    // an MP3 gets them in its tag as well (on a worker; the status bar tells how that went).
    void SaveLyrics();
    // A downloaded song (its full path) gets a row at the end of the list.
    void AddArrivedSong(const QString& path);
    // Plays the song that arrived last, unless something plays.
    void PlayArrivedSong(const QString& path);
    // A local song file (its full path) from outside the program: a row at the end of the list,
    // played at once in place of whatever plays or is paused.
    void PlayFile(const QString& path);
    // Moves the song that plays or is paused to `ms` (clamped to the song); nothing when stopped.
    void Seek(int64_t ms);
    // The position the view shows now, for the end-of-song rule of a stopped song.
    void SetShownPosition(int ms) { shownPosition_ = ms; }

    // Something plays or is paused, or a song waits for its lyrics.
    bool Busy();
    // The lyrics clock: the song's position, none while the player is stopped.
    std::optional<int64_t> LyricsClock();

signals:
    void statusChanged(const QString& text);  // status panel 0
    void message(const QString& text);        // a message box
    void rowSelected(SongId row);             // previous, next and shuffle move the selection
    void lengthChanged(int ms);               // a song was opened
    void positionChanged(int ms);             // the position of the song that plays or is paused
    void positionReset();                     // playback stopped: the position bar goes back
    void lyricsStarted();                     // the document holds the song's lyrics
    void lyricsStopped(bool clear);           // the lyrics stop scrolling (and are wiped)
    void flashRequested(const std::string& path);
    void flashClosed();
    void seeked(qint64 ms);  // Seek moved the song to ms

private:
    const TConfigInfo& config_;
    void LyricsLookupFinished(quint64 id, const QString& lyricsPath);
    void StartPlayback(const std::string& lyricsPath, bool fetched);
    void StartLyrics(const std::string& lyricsPath);
    void ClearLyrics();
    void EmbedSavedLyrics(const std::string& songPath);
    bool LyricsBelongToCurrentSong() const;
    void RemoveRow(SongId id);
    void StepTo(int index, bool forward);
    void PlayAndSelect(SongId row);

    int shownPosition_ = 0;
    SongId lyricsSong_ = 0;      // the row whose lyrics the document holds
    quint64 pendingLookup_ = 0;  // the lookup the current song waits for; 0 none
    SongId arrivedSong_ = 0;     // the row of the song that arrived last
};
