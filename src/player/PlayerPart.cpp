#include "player/PlayerPart.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "player/FlashPage.h"
#include "player/LyricsView.h"
#include "player/PlayList.h"
#include "player/PositionBarSeek.h"
#include "service/ConfigInfo.h"
#include "service/WebHelpers.h"
#include "widgets/Dialogs.h"

namespace {
constexpr int kStateRole = Qt::UserRole + 1;
constexpr int kImagePaused = 1, kImagePlaying = 2, kNoImage = -1;

bool FileExists(const std::string& path) {
    return !path.empty() && QFileInfo::exists(QString::fromStdString(path));
}
}  // namespace

TPlayerPart::TPlayerPart(const TPlayerWidgets& widgets, TPlayerHooks hooks, QObject* parent)
    : QObject(parent), w_(widgets), hooks_(std::move(hooks)) {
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
}

TPlayerPart::~TPlayerPart() {
    // The lyrics view, its menu and the rest hold on to the document and the player: they go first.
    const QObjectList helpers = children();
    qDeleteAll(helpers);
}

void TPlayerPart::ScanPlayList() {
    ::ScanPlayList(w_.lv_list, ConfigInfo.SaveDir);
}

QTreeWidgetItem* TPlayerPart::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = w_.lv_list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TPlayerPart::SelectRow(QTreeWidgetItem* row) {
    w_.lv_list->clearSelection();
    w_.lv_list->setCurrentItem(row);
    row->setSelected(true);
}

int TPlayerPart::StateImageOf(const QTreeWidgetItem* row) {
    const QVariant image = row->data(PlayColumn::Name, kStateRole);
    return image.isValid() ? image.toInt() : kNoImage;
}

void TPlayerPart::SetStateImage(QTreeWidgetItem* row, int index) {
    if (!row || StateImageOf(row) == index) return;
    row->setData(PlayColumn::Name, kStateRole, index);
    row->setIcon(PlayColumn::Name, hooks_.stateIcon ? hooks_.stateIcon(index) : QIcon());
}

void TPlayerPart::Status(const QString& text) {
    if (hooks_.setStatus) hooks_.setStatus(text);
}

bool TPlayerPart::Busy() {
    return mp1.Mode() != TPlayerMode::Stopped;
}

std::optional<int64_t> TPlayerPart::LyricsClock() {
    if (mp1.Mode() == TPlayerMode::Stopped) return std::nullopt;
    return mp1.Position();
}

void TPlayerPart::Act_playExecute() {
    QTreeWidgetItem* row = SelectedRow();
    if (!row) return;
    const std::string path = RowFilePath(row);

    if (IsFlashFile(row->text(PlayColumn::Name)) && FileExists(path)) {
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

    flash_->Close();
    SetStateImage(CurrentSong, kNoImage);
    CurrentSong = row;
    mp1.FileName = path;
    if (!mp1.Open()) {
        Dialogs::ShowMessage(w_.dialogParent, mp1.LibraryMissing()
                                                  ? QStringLiteral("无法加载播放组件 libmpv，请安装 libmpv2 后再试。")
                                                  : QStringLiteral("未知音频格式，或文件已损坏！"));
        return;
    }
    w_.pb1->setMaximum(static_cast<int>(std::min<int64_t>(mp1.Length(), INT_MAX)));

    // The web lookup keeps the window working, so `row` may be gone afterwards: only its name
    // is taken along.
    std::string lyricsPath = row->text(PlayColumn::Lyrics).toStdString();
    bool fetched = false;
    if (!FileExists(lyricsPath)) {
        Status(QStringLiteral("正在搜索歌词，请稍候..."));
        lyricsPath = Lookup.FindLyricsOnWeb(row->text(PlayColumn::Name).toStdString());
        fetched = !lyricsPath.empty();
    }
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
    lyricsSong_ = nullptr;
    view_->Stop();
    view_->PaintWhite();
}

bool TPlayerPart::LyricsBelongToCurrentSong() const {
    return CurrentSong && lyricsSong_ == CurrentSong && Lrc.IsLoaded();
}

void TPlayerPart::Act_PsExecute() {
    if (mp1.Mode() == TPlayerMode::Playing) mp1.Pause();
}

void TPlayerPart::Act_PstopExecute() {
    if (mp1.Mode() != TPlayerMode::Stopped) mp1.Stop();
}

void TPlayerPart::StepTo(int index, bool forward) {
    const int count = w_.lv_list->topLevelItemCount();
    int target = forward ? index + 1 : index - 1;
    if (target < 0 || target >= count) {
        if (!ConfigInfo.LoopPlay) return;
        target = forward ? 0 : count - 1;
    }
    SetStateImage(CurrentSong, kNoImage);
    // A paused song would only resume: previous and next leave it for the other row.
    if (mp1.Mode() == TPlayerMode::Paused) mp1.Stop();
    SelectRow(w_.lv_list->topLevelItem(target));
    Act_playExecute();
}

void TPlayerPart::Act_prvExecute() {
    if (CurrentSong) StepTo(w_.lv_list->indexOfTopLevelItem(CurrentSong), false);
}

void TPlayerPart::Act_NextExecute() {
    if (CurrentSong) StepTo(w_.lv_list->indexOfTopLevelItem(CurrentSong), true);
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
        SetStateImage(CurrentSong, kImagePlaying);
        if (CurrentSong)
            CurrentSong->setText(PlayColumn::Time,
                                 FormatPlayTime(mp1.Position()) + QStringLiteral(" / ") + FormatPlayTime(mp1.Length()));
        break;
    case TPlayerMode::Stopped: {
        tmr_Stat.stop();
        SetStateImage(CurrentSong, kNoImage);
        view_->Stop();
        // A song that ran out (or was stopped in its last 100 ms) is followed by the next one. One
        // that ran out counts from its end, not from the last position shown, which a late tick
        // on a busy machine may have left more than 100 ms before it.
        const int64_t lastPosition = mp1.ReachedEnd() ? mp1.Length() : w_.pb1->value();
        const int count = w_.lv_list->topLevelItemCount();
        if (mp1.Length() - lastPosition < 100 && count > 0) {
            if (ConfigInfo.RandomPlay) {
                SelectRow(w_.lv_list->topLevelItem(QRandomGenerator::global()->bounded(count)));
                Act_playExecute();
            } else {
                Act_NextExecute();
            }
        }
        w_.pb1->setValue(0);
        break;
    }
    case TPlayerMode::Paused:
        SetStateImage(CurrentSong, kImagePaused);
        break;
    }
    if (mp1.Mode() != TPlayerMode::Stopped && !seekBar_->Dragging())
        w_.pb1->setValue(static_cast<int>(std::min<int64_t>(mp1.Position(), w_.pb1->maximum())));
}

void TPlayerPart::D3Click() {
    QTreeWidgetItem* row = SelectedRow();
    if (!row) return;
    const TDeleteChoice choice = hooks_.confirmDelete ? hooks_.confirmDelete() : TDeleteChoice{};
    if (!choice.confirmed) return;
    if (row == CurrentSong && mp1.Mode() != TPlayerMode::Stopped) {
        Dialogs::ShowMessage(w_.dialogParent, QStringLiteral("不能删除正在播放的歌曲"));
        return;
    }
    if (choice.deleteFiles) DeleteSongFile(RowFilePath(row));
    Forget(row);
    delete row;
}

void TPlayerPart::Forget(const QTreeWidgetItem* row) {
    if (row == CurrentSong) CurrentSong = nullptr;
    if (row == lyricsSong_) lyricsSong_ = nullptr;
}

void TPlayerPart::D4Click() {
    const TDeleteChoice choice = hooks_.confirmDelete ? hooks_.confirmDelete() : TDeleteChoice{};
    if (!choice.confirmed) return;
    // The song that plays or is paused keeps its row (and its file).
    const bool keepCurrent = mp1.Mode() != TPlayerMode::Stopped;
    for (int i = w_.lv_list->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = w_.lv_list->topLevelItem(i);
        if (row == CurrentSong && keepCurrent) continue;
        if (choice.deleteFiles) DeleteSongFile(RowFilePath(row));
        Forget(row);
        delete row;
    }
}

void TPlayerPart::S3Click() {
    if (!LyricsBelongToCurrentSong()) return;
    const std::string name = CurrentSong->text(PlayColumn::Name).toStdString();
    const std::string lyricsPath = SaveLyricsOfSong(Lrc, ConfigInfo.SaveDir, name);
    if (lyricsPath.empty()) return;
    CurrentSong->setText(PlayColumn::Lyrics, QString::fromStdString(lyricsPath));
    WriteLrcAssociation(ConfigInfo.SaveDir,
                        AppendBackslash(CurrentSong->text(PlayColumn::Folder).toStdString()) + name, lyricsPath);
}
