/*
 * Connects the player's widgets to the playback controller Core. The list shows Core's play list,
 * the lyrics view draws on pb2 using Core's lyrics clock, the Flash page uses wb1, and pb1 is both
 * the position bar and the seek control. Core's signals drive the bar, the lyrics, the Flash tab,
 * the row selection and messages, while the button and menu handlers read the selection or
 * settings and call Core. The destructor removes the helpers before Core goes.
 */
#include "player/PlayerPart.h"

#include <QAbstractButton>
#include <QProgressBar>
#include <QTabWidget>
#include <QTreeView>

#include <algorithm>

#include "player/FlashPage.h"
#include "player/LyricsView.h"
#include "player/PositionBarSeek.h"
#include "service/ConfigInfo.h"
#include "widgets/Dialogs.h"

TPlayerPart::TPlayerPart(const TPlayerWidgets& widgets, TConfigInfo& config,
                         std::function<TDeleteChoice()> confirmDelete, QObject* parent)
    : QObject(parent), Core(config), w_(widgets), config_(config), confirmDelete_(std::move(confirmDelete)) {
    w_.lv_list->setModel(&Core.PlayList);
    // The clock is asked at every frame, so pausing in Core holds the lyrics.
    view_ = new TLyricsView(
        Core.Lrc, w_.pb2, [this] { return Core.LyricsClock(); }, this);
    flash_ = new TFlashPage(w_.wb1, this);
    // The Flash helper lives only while its page is shown.
    connect(w_.pgc1, &QTabWidget::currentChanged, this, [this] {
        if (w_.pgc1->currentWidget() != w_.flashPage) flash_->Close();
    });
    seekBar_ = new PositionBarSeek(w_.pb1, this);
    // Seeks from dragging or clicking pb1 go to Core with the position in milliseconds.
    connect(seekBar_, &PositionBarSeek::seekRequested, &Core, [this](int ms) { Core.Seek(ms); });
    // Every bar value, whether set from playback or by the user, is handed back to Core.
    connect(w_.pb1, &QProgressBar::valueChanged, &Core, &PlaybackController::SetShownPosition);

    connect(&Core, &PlaybackController::message, this,
            [this](const QString& text) { Dialogs::ShowMessage(w_.dialogParent, text); });
    connect(&Core, &PlaybackController::rowSelected, this, &TPlayerPart::SelectRow);
    connect(&Core, &PlaybackController::lengthChanged, w_.pb1, &QProgressBar::setMaximum);
    connect(&Core, &PlaybackController::positionChanged, this, [this](int ms) {
        // While the button is down the bar follows the mouse, not the song.
        if (!seekBar_->Dragging()) w_.pb1->setValue(std::min(ms, w_.pb1->maximum()));
    });
    connect(&Core, &PlaybackController::positionReset, this, [this] { w_.pb1->setValue(0); });
    connect(&Core, &PlaybackController::lyricsStarted, view_, &TLyricsView::StartOnBox);
    // Stop keeps the last frame in the box; only a request to clear whitens it.
    connect(&Core, &PlaybackController::lyricsStopped, view_, [this](bool clear) {
        view_->Stop();
        if (clear) view_->PaintWhite();
    });
    connect(&Core, &PlaybackController::flashRequested, this, [this](const std::string& path) {
        // The movie is loaded before its tab is made current, so the tab-change handler does not
        // close the helper that is opening it.
        flash_->Navigate(path);
        w_.pgc1->setCurrentWidget(w_.flashPage);
    });
    connect(&Core, &PlaybackController::flashClosed, flash_, &TFlashPage::Close);
}

TPlayerPart::~TPlayerPart() {
    // The lyrics view, its menu and the rest hold on to the document and the player: they go first.
    const QObjectList helpers = children();
    qDeleteAll(helpers);
}

TPlayerPart::SongId TPlayerPart::SelectedRow() const {
    const QModelIndexList selected = w_.lv_list->selectionModel()->selectedRows();
    // 0 means no selection; with several selected rows the first one counts.
    return selected.isEmpty() ? 0 : Core.PlayList.IdAt(selected.first().row());
}

void TPlayerPart::SelectRow(SongId id) {
    // Selects the whole row and clears any other selection.
    w_.lv_list->selectionModel()->setCurrentIndex(Core.PlayList.index(Core.PlayList.RowOf(id), 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TPlayerPart::Act_playExecute() {
    if (const SongId row = SelectedRow()) Core.Play(row);
}

void TPlayerPart::btn_loopClick() {
    // Both settings are taken from their buttons whichever one was clicked; each tooltip names
    // what the next click will do.
    config_.LoopPlay = w_.btn_loop->isChecked();
    config_.RandomPlay = w_.btn_ran->isChecked();
    w_.btn_loop->setToolTip(config_.LoopPlay ? QStringLiteral("取消循环播放") : QStringLiteral("启用循环播放"));
    w_.btn_ran->setToolTip(config_.RandomPlay ? QStringLiteral("取消无序播放") : QStringLiteral("启用无序播放"));
}

void TPlayerPart::D3Click() {
    const SongId row = SelectedRow();
    if (!row) return;
    // Without a confirmation callback a default-constructed choice is used.
    const TDeleteChoice choice = confirmDelete_ ? confirmDelete_() : TDeleteChoice{};
    if (choice.confirmed) Core.DeleteRow(row, choice.deleteFiles);
}

void TPlayerPart::D4Click() {
    const TDeleteChoice choice = confirmDelete_ ? confirmDelete_() : TDeleteChoice{};
    if (choice.confirmed) Core.DeleteAll(choice.deleteFiles);
}
