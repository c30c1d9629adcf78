#include "player/PlayerPart.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTreeView>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "player/FlashPage.h"
#include "player/LyricsView.h"
#include "player/PositionBarSeek.h"
#include "service/ConfigInfo.h"
#include "service/WebHelpers.h"
#include "widgets/Dialogs.h"

namespace {
constexpr int kImagePaused = PlayListModel::kImagePaused, kImagePlaying = PlayListModel::kImagePlaying,
              kNoImage = PlayListModel::kNoImage;

bool FileExists(const std::string& path) {
    return !path.empty() && QFileInfo::exists(QString::fromStdString(path));
}
}  // namespace

TPlayerPart::TPlayerPart(const TPlayerWidgets& widgets, std::function<TDeleteChoice()> confirmDelete, QObject* parent)
    : QObject(parent), w_(widgets), confirmDelete_(std::move(confirmDelete)) {
    w_.lv_list->setModel(&PlayList);
    view_ = new TLyricsView(Lrc, w_.pb2, [this] { return LyricsClock(); }, this);
    flash_ = new TFlashPage(w_.wb1, this);
    // The Flash helper lives only while its page is shown.
    connect(w_.pgc1, &QTabWidget::currentChanged, this, [this] {
        if (w_.pgc1->currentWidget() != w_.flashPage) flash_->Close();
    });
    seekBar_ = new PositionBarSeek(w_.pb1, this);
    connect(seekBar_, &PositionBarSeek::seekRequested, this, [this](int ms) {
        if (mp1.Mode() != TPlayerMode::Stopped) mp1.Seek(ms);
    });
    tmr_Stat.setInterval(50);
    connect(&tmr_Stat, &QTimer::timeout, this, [this] { tmr_StatTimer(); });
    connect(&Lookup, &TLyricsLookup::finished, this, &TPlayerPart::LyricsLookupFinished);
}

TPlayerPart::~TPlayerPart() {
    // The lyrics view, its menu and the rest hold on to the document and the player: they go first.
    const QObjectList helpers = children();
    qDeleteAll(helpers);
}

void TPlayerPart::ScanPlayList() {
    PlayList.Append(ScanSaveFolder(ConfigInfo.SaveDir));
}

TPlayerPart::SongId TPlayerPart::SelectedRow() const {
    const QModelIndexList selected = w_.lv_list->selectionModel()->selectedRows();
    return selected.isEmpty() ? 0 : PlayList.IdAt(selected.first().row());
}

void TPlayerPart::SelectRow(SongId id) {
    w_.lv_list->selectionModel()->setCurrentIndex(PlayList.index(PlayList.RowOf(id), 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TPlayerPart::Status(const QString& text) {
    emit statusChanged(text);
}

bool TPlayerPart::Busy() {
    return pendingLookup_ != 0 || mp1.Mode() != TPlayerMode::Stopped;
}

std::optional<int64_t> TPlayerPart::LyricsClock() {
    if (mp1.Mode() == TPlayerMode::Stopped) return std::nullopt;
    return mp1.Position();
}

void TPlayerPart::Act_playExecute() {
    const SongId row = SelectedRow();
    const PlayListRow* song = PlayList.Song(row);
    if (!song) return;
    const std::string path = song->FilePath();

    if (IsFlashFile(song->name) && FileExists(path)) {
        pendingLookup_ = 0;
        if (mp1.Mode() != TPlayerMode::Stopped) mp1.Stop();
        flash_->Navigate(path);
        w_.pgc1->setCurrentWidget(w_.flashPage);
        return;
    }
    const TPlayerMode mode = mp1.Mode();
    if (mode == TPlayerMode::Paused) {
        mp1.Play();   // the paused song, whatever row is selected
        return;
    }
    if (mode == TPlayerMode::Playing) {
        mp1.Stop();
        view_->Stop();
        view_->PaintWhite();
    }
    if (!FileExists(path)) return;

    pendingLookup_ = 0;   // a song still waiting for its lyrics gives way
    // The status timer would take the song that is opened but not yet started for one that ended.
    tmr_Stat.stop();
    flash_->Close();
    PlayList.SetStateImage(CurrentSong, kNoImage);
    CurrentSong = row;
    mp1.FileName = path;
    if (!mp1.Open()) {
        Dialogs::ShowMessage(w_.dialogParent, mp1.LibraryMissing()
                                                  ? QStringLiteral("无法加载播放组件 libmpv，请安装 libmpv2 后再试。")
                                                  : QStringLiteral("未知音频格式，或文件已损坏！"));
        return;
    }
    w_.pb1->setMaximum(static_cast<int>(std::min<int64_t>(mp1.Length(), INT_MAX)));

    const std::string lyricsPath = song->lyrics.toStdString();
    if (FileExists(lyricsPath)) {
        StartPlayback(lyricsPath, false);
        return;
    }
    Status(QStringLiteral("正在搜索歌词，请稍候..."));
    pendingLookup_ = Lookup.Start(song->name.toStdString());
}

void TPlayerPart::LyricsLookupFinished(quint64 id, const QString& lyricsPath) {
    if (id != pendingLookup_) {   // superseded or stopped: its lyrics are nobody's
        if (!lyricsPath.isEmpty()) std::remove(lyricsPath.toStdString().c_str());
        return;
    }
    pendingLookup_ = 0;
    StartPlayback(lyricsPath.toStdString(), !lyricsPath.isEmpty());
}

void TPlayerPart::StartPlayback(const std::string& lyricsPath, bool fetched) {
    if (FileExists(lyricsPath)) {
        StartLyrics(lyricsPath);
        if (fetched) std::remove(lyricsPath.c_str());   // the document holds the lyrics now
    } else {
        Status(QStringLiteral("未找到歌词。"));
        ClearLyrics();
    }
    mp1.Play();
    tmr_Stat.start();
}

void TPlayerPart::StartLyrics(const std::string& lyricsPath) {
    try {
        Lrc.Load(lyricsPath);
        lyricsSong_ = CurrentSong;
        Status(QStringLiteral("正在加载歌词。"));
        view_->StartOnBox();
        Status(QString());
    } catch (const std::exception&) {
        Status(QStringLiteral("加载歌词失败。"));
        ClearLyrics();
    }
}

void TPlayerPart::ClearLyrics() {
    // Another song's lyrics must neither stay on screen nor be saved under this song's name.
    Lrc.LoadFromBytes({});
    lyricsSong_ = 0;
    view_->Stop();
    view_->PaintWhite();
}

bool TPlayerPart::LyricsBelongToCurrentSong() const {
    return CurrentSong != 0 && lyricsSong_ == CurrentSong && Lrc.IsLoaded();
}

void TPlayerPart::Act_PsExecute() {
    if (mp1.Mode() == TPlayerMode::Playing) mp1.Pause();
}

void TPlayerPart::Act_PstopExecute() {
    pendingLookup_ = 0;   // a song waiting for its lyrics does not start after all
    if (mp1.Mode() != TPlayerMode::Stopped) mp1.Stop();
}

void TPlayerPart::StepTo(int index, bool forward) {
    const int count = PlayList.rowCount();
    int target = forward ? index + 1 : index - 1;
    if (target < 0 || target >= count) {
        if (!ConfigInfo.LoopPlay) return;
        target = forward ? 0 : count - 1;
    }
    PlayList.SetStateImage(CurrentSong, kNoImage);
    // A paused song would only resume: previous and next leave it for the other row.
    if (mp1.Mode() == TPlayerMode::Paused) mp1.Stop();
    SelectRow(PlayList.IdAt(target));
    Act_playExecute();
}

void TPlayerPart::Act_prvExecute() {
    if (CurrentSong) StepTo(PlayList.RowOf(CurrentSong), false);
}

void TPlayerPart::Act_NextExecute() {
    if (CurrentSong) StepTo(PlayList.RowOf(CurrentSong), true);
}

void TPlayerPart::btn_loopClick() {
    ConfigInfo.LoopPlay = w_.btn_loop->isChecked();
    ConfigInfo.RandomPlay = w_.btn_ran->isChecked();
    w_.btn_loop->setToolTip(ConfigInfo.LoopPlay ? QStringLiteral("取消循环播放") : QStringLiteral("启用循环播放"));
    w_.btn_ran->setToolTip(ConfigInfo.RandomPlay ? QStringLiteral("取消无序播放") : QStringLiteral("启用无序播放"));
}

void TPlayerPart::tmr_StatTimer() {
    if (!mp1.IsOpen()) {   // the last open failed: nothing plays, nothing follows
        tmr_Stat.stop();
        return;
    }
    switch (mp1.Mode()) {
    case TPlayerMode::Playing:
        PlayList.SetStateImage(CurrentSong, kImagePlaying);
        PlayList.SetTime(CurrentSong, FormatPlayTime(mp1.Position()) + QStringLiteral(" / ") + FormatPlayTime(mp1.Length()));
        break;
    case TPlayerMode::Stopped: {
        tmr_Stat.stop();
        PlayList.SetStateImage(CurrentSong, kNoImage);
        view_->Stop();
        // A song that ran out (or was stopped in its last 100 ms) is followed by the next one. One
        // that ran out counts from its end, not from the last position shown, which a late tick
        // on a busy machine may have left more than 100 ms before it.
        const int64_t lastPosition = mp1.ReachedEnd() ? mp1.Length() : w_.pb1->value();
        const int count = PlayList.rowCount();
        if (mp1.Length() - lastPosition < 100 && count > 0) {
            if (ConfigInfo.RandomPlay) {
                SelectRow(PlayList.IdAt(QRandomGenerator::global()->bounded(count)));
                Act_playExecute();
            } else {
                Act_NextExecute();
            }
        }
        w_.pb1->setValue(0);
        break;
    }
    case TPlayerMode::Paused:
        PlayList.SetStateImage(CurrentSong, kImagePaused);
        break;
    }
    if (mp1.Mode() != TPlayerMode::Stopped && !seekBar_->Dragging())
        w_.pb1->setValue(static_cast<int>(std::min<int64_t>(mp1.Position(), w_.pb1->maximum())));
}

void TPlayerPart::D3Click() {
    const SongId row = SelectedRow();
    if (!row) return;
    const TDeleteChoice choice = confirmDelete_ ? confirmDelete_() : TDeleteChoice{};
    if (!choice.confirmed) return;
    if (row == CurrentSong && Busy()) {
        Dialogs::ShowMessage(w_.dialogParent, QStringLiteral("不能删除正在播放的歌曲"));
        return;
    }
    if (choice.deleteFiles) DeleteSongFile(PlayList.Song(row)->FilePath());
    RemoveRow(row);
}

void TPlayerPart::RemoveRow(SongId id) {
    if (id == CurrentSong) CurrentSong = 0;
    if (id == lyricsSong_) lyricsSong_ = 0;
    PlayList.Remove(id);
}

void TPlayerPart::D4Click() {
    const TDeleteChoice choice = confirmDelete_ ? confirmDelete_() : TDeleteChoice{};
    if (!choice.confirmed) return;
    // The song that plays, is paused or waits for its lyrics keeps its row (and its file).
    const bool keepCurrent = Busy();
    for (int i = PlayList.rowCount() - 1; i >= 0; --i) {
        const SongId row = PlayList.IdAt(i);
        if (row == CurrentSong && keepCurrent) continue;
        if (choice.deleteFiles) DeleteSongFile(PlayList.Song(row)->FilePath());
        RemoveRow(row);
    }
}

void TPlayerPart::S3Click() {
    if (!LyricsBelongToCurrentSong()) return;
    const PlayListRow* song = PlayList.Song(CurrentSong);
    const std::string name = song->name.toStdString();
    const std::string songPath = AppendBackslash(song->folder.toStdString()) + name;
    const std::string lyricsPath = SaveLyricsOfSong(Lrc, ConfigInfo.SaveDir, name);
    if (lyricsPath.empty()) return;
    PlayList.SetLyrics(CurrentSong, QString::fromStdString(lyricsPath));
    WriteLrcAssociation(ConfigInfo.SaveDir, songPath, lyricsPath);
}

void TPlayerPart::AddArrivedSong(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    PlayListRow row;
    row.name = path.mid(slash + 1);
    row.folder = path.left(slash + 1);
    arrivedSong_ = PlayList.Append(std::move(row));
}

void TPlayerPart::PlayArrivedSong(const QString& path) {
    const PlayListRow* song = PlayList.Song(arrivedSong_);
    if (!song || song->folder + song->name != path || Busy()) return;
    SelectRow(arrivedSong_);
    Act_playExecute();
}
