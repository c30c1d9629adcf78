#include "player/core/PlaybackController.h"

#include <QRandomGenerator>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/RunOnWorker.h"
#include "player/core/LrcTimedLyrics.h"
#include "service/ConfigInfo.h"
#include "service/WebHelpers.h"
#include "tags/core/SongFormat.h"

namespace {
constexpr int kImagePaused = PlayListModel::kImagePaused, kImagePlaying = PlayListModel::kImagePlaying,
              kNoImage = PlayListModel::kNoImage;

int ClampToInt(int64_t ms) {
    return static_cast<int>(std::clamp<int64_t>(ms, 0, INT_MAX));
}

PlayListRow RowOfFile(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    PlayListRow row;
    row.name = path.mid(slash + 1);
    row.folder = path.left(slash + 1);
    return row;
}
}  // namespace

PlaybackController::PlaybackController(const TConfigInfo& config, QObject* parent) : QObject(parent), config_(config) {
    tmr_Stat.setInterval(50);
    connect(&tmr_Stat, &QTimer::timeout, this, [this] { tmr_StatTimer(); });
    connect(&Lookup, &TLyricsLookup::finished, this, &PlaybackController::LyricsLookupFinished);
}

void PlaybackController::ScanPlayList() {
    PlayList.Append(ScanSaveFolder(config_.SaveDir));
}

bool PlaybackController::Busy() {
    return pendingLookup_ != 0 || mp1.Mode() != TPlayerMode::Stopped;
}

std::optional<int64_t> PlaybackController::LyricsClock() {
    if (mp1.Mode() == TPlayerMode::Stopped) return std::nullopt;
    return mp1.Position();
}

void PlaybackController::Play(SongId row) {
    const PlayListRow* song = PlayList.Song(row);
    if (!song) return;
    const std::string path = song->FilePath();

    if (IsFlashFile(song->name) && FileExists(path)) {
        pendingLookup_ = 0;
        if (mp1.Mode() != TPlayerMode::Stopped) mp1.Stop();
        emit flashRequested(path);
        return;
    }
    const TPlayerMode mode = mp1.Mode();
    if (mode == TPlayerMode::Paused) {
        mp1.Play();  // the paused song, whatever row is selected
        return;
    }
    if (mode == TPlayerMode::Playing) {
        mp1.Stop();
        emit lyricsStopped(true);
    }
    if (!FileExists(path)) return;

    pendingLookup_ = 0;  // a song still waiting for its lyrics gives way
    // The status timer would take the song that is opened but not yet started for one that ended.
    tmr_Stat.stop();
    emit flashClosed();
    PlayList.SetStateImage(CurrentSong, kNoImage);
    CurrentSong = row;
    mp1.FileName = path;
    if (!mp1.Open()) {
        emit message(mp1.LibraryMissing() ? QStringLiteral("无法加载播放组件 libmpv，请安装 libmpv2 后再试。")
                                          : QStringLiteral("未知音频格式，或文件已损坏！"));
        return;
    }
    emit lengthChanged(ClampToInt(mp1.Length()));

    const std::string lyricsPath = song->lyrics.toStdString();
    if (FileExists(lyricsPath)) {
        StartPlayback(lyricsPath, false);
        return;
    }
    emit statusChanged(QStringLiteral("正在搜索歌词，请稍候..."));
    pendingLookup_ = Lookup.Start(song->name.toStdString(), path);
}

void PlaybackController::LyricsLookupFinished(quint64 id, const QString& lyricsPath) {
    if (id != pendingLookup_) {  // superseded or stopped: its lyrics are nobody's
        if (!lyricsPath.isEmpty()) std::remove(lyricsPath.toStdString().c_str());
        return;
    }
    pendingLookup_ = 0;
    StartPlayback(lyricsPath.toStdString(), !lyricsPath.isEmpty());
}

void PlaybackController::StartPlayback(const std::string& lyricsPath, bool fetched) {
    if (FileExists(lyricsPath)) {
        StartLyrics(lyricsPath);
        if (fetched) std::remove(lyricsPath.c_str());  // the document holds the lyrics now
    } else {
        emit statusChanged(QStringLiteral("未找到歌词。"));
        ClearLyrics();
    }
    mp1.Play();
    tmr_Stat.start();
}

void PlaybackController::StartLyrics(const std::string& lyricsPath) {
    try {
        Lrc.Load(lyricsPath);
        lyricsSong_ = CurrentSong;
        emit statusChanged(QStringLiteral("正在加载歌词。"));
        emit lyricsStarted();
        emit statusChanged(QString());
    } catch (const std::exception&) {
        emit statusChanged(QStringLiteral("加载歌词失败。"));
        ClearLyrics();
    }
}

void PlaybackController::ClearLyrics() {
    // Another song's lyrics must neither stay on screen nor be saved under this song's name.
    Lrc.LoadFromBytes({});
    lyricsSong_ = 0;
    emit lyricsStopped(true);
}

bool PlaybackController::LyricsBelongToCurrentSong() const {
    return CurrentSong != 0 && lyricsSong_ == CurrentSong && Lrc.IsLoaded();
}

void PlaybackController::Pause() {
    if (mp1.Mode() == TPlayerMode::Playing) mp1.Pause();
}

void PlaybackController::Stop() {
    pendingLookup_ = 0;  // a song waiting for its lyrics does not start after all
    if (mp1.Mode() != TPlayerMode::Stopped) mp1.Stop();
}

void PlaybackController::PlayAndSelect(SongId row) {
    emit rowSelected(row);
    Play(row);
}

void PlaybackController::StepTo(int index, bool forward) {
    const int count = PlayList.rowCount();
    int target = forward ? index + 1 : index - 1;
    if (target < 0 || target >= count) {
        if (!config_.LoopPlay) return;
        target = forward ? 0 : count - 1;
    }
    PlayList.SetStateImage(CurrentSong, kNoImage);
    // A paused song would only resume: previous and next leave it for the other row.
    if (mp1.Mode() == TPlayerMode::Paused) mp1.Stop();
    PlayAndSelect(PlayList.IdAt(target));
}

void PlaybackController::Previous() {
    if (CurrentSong) StepTo(PlayList.RowOf(CurrentSong), false);
}

void PlaybackController::Next() {
    if (CurrentSong) StepTo(PlayList.RowOf(CurrentSong), true);
}

void PlaybackController::tmr_StatTimer() {
    if (!mp1.IsOpen()) {  // the last open failed: nothing plays, nothing follows
        tmr_Stat.stop();
        return;
    }
    switch (mp1.Mode()) {
        case TPlayerMode::Playing:
            PlayList.SetStateImage(CurrentSong, kImagePlaying);
            PlayList.SetTime(CurrentSong,
                             FormatPlayTime(mp1.Position()) + QStringLiteral(" / ") + FormatPlayTime(mp1.Length()));
            break;
        case TPlayerMode::Stopped: {
            tmr_Stat.stop();
            PlayList.SetStateImage(CurrentSong, kNoImage);
            emit lyricsStopped(false);
            // A song that ran out (or was stopped in its last 100 ms) is followed by the next one. One
            // that ran out counts from its end, not from the last position shown, which a late tick
            // on a busy machine may have left more than 100 ms before it.
            const int64_t lastPosition = mp1.ReachedEnd() ? mp1.Length() : shownPosition_;
            const int count = PlayList.rowCount();
            if (mp1.Length() - lastPosition < 100 && count > 0) {
                if (config_.RandomPlay)
                    PlayAndSelect(PlayList.IdAt(QRandomGenerator::global()->bounded(count)));
                else
                    Next();
            }
            emit positionReset();
            break;
        }
        case TPlayerMode::Paused:
            PlayList.SetStateImage(CurrentSong, kImagePaused);
            break;
    }
    if (mp1.Mode() != TPlayerMode::Stopped) emit positionChanged(ClampToInt(mp1.Position()));
}

PlaybackController::DeleteResult PlaybackController::DeleteRow(SongId row, bool deleteFiles) {
    const PlayListRow* song = PlayList.Song(row);
    if (!song) return DeleteResult::NoRow;
    if (row == CurrentSong && Busy()) {
        emit message(QStringLiteral("不能删除正在播放的歌曲"));
        return DeleteResult::Refused;
    }
    if (deleteFiles) DeleteSongFile(song->FilePath());
    RemoveRow(row);
    return DeleteResult::Deleted;
}

void PlaybackController::RemoveRow(SongId id) {
    if (id == CurrentSong) CurrentSong = 0;
    if (id == lyricsSong_) lyricsSong_ = 0;
    PlayList.Remove(id);
}

void PlaybackController::DeleteAll(bool deleteFiles) {
    // The song that plays, is paused or waits for its lyrics keeps its row (and its file).
    const bool keepCurrent = Busy();
    for (int i = PlayList.rowCount() - 1; i >= 0; --i) {
        const SongId row = PlayList.IdAt(i);
        if (row == CurrentSong && keepCurrent) continue;
        if (deleteFiles) DeleteSongFile(PlayList.Song(row)->FilePath());
        RemoveRow(row);
    }
}

void PlaybackController::SaveLyrics() {
    if (!LyricsBelongToCurrentSong()) return;
    const PlayListRow* song = PlayList.Song(CurrentSong);
    const std::string name = song->name.toStdString();
    const std::string songPath = AppendBackslash(song->folder.toStdString()) + name;
    const std::string lyricsPath = SaveLyricsOfSong(Lrc, config_.SaveDir, name);
    if (lyricsPath.empty()) return;
    PlayList.SetLyrics(CurrentSong, QString::fromStdString(lyricsPath));
    WriteLrcAssociation(config_.SaveDir, songPath, lyricsPath);
    if (SongFormatOfName(name) == SongFormat::Mp3) EmbedSavedLyrics(songPath);
}

void PlaybackController::EmbedSavedLyrics(const std::string& songPath) {
    // Copying and rewriting the song is a worker's job; the answer comes back to the status bar.
    RunOnWorker(
        this, [songPath, lyrics = TimedLyricsOf(Lrc)] { return EmbedLyrics(songPath, lyrics); },
        [this](const std::string& error) {
            emit statusChanged(error.empty() ? QStringLiteral("歌词已嵌入歌曲。")
                                             : QStringLiteral("歌词未能嵌入歌曲：") + QString::fromStdString(error));
        });
}

void PlaybackController::AddArrivedSong(const QString& path) {
    arrivedSong_ = PlayList.Append(RowOfFile(path));
}

void PlaybackController::PlayArrivedSong(const QString& path) {
    const PlayListRow* song = PlayList.Song(arrivedSong_);
    if (!song || song->folder + song->name != path || Busy()) return;
    PlayAndSelect(arrivedSong_);
}

void PlaybackController::PlayFile(const QString& path) {
    const SongId row = PlayList.Append(RowOfFile(path));
    // A paused song would only resume: it gives way to the new one.
    if (mp1.Mode() == TPlayerMode::Paused) mp1.Stop();
    PlayAndSelect(row);
}

void PlaybackController::Seek(int64_t ms) {
    if (mp1.Mode() == TPlayerMode::Stopped) return;
    ms = std::clamp<int64_t>(ms, 0, mp1.Length());
    mp1.Seek(ms);
    emit seeked(ms);
}
