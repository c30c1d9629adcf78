/*
 * Connects the search widgets to the search controller and turns user actions into signals. The
 * button, or an Enter release in edt_search, emits searchRequested. A double click on either list
 * emits songsChosen with the selected entries of the list on the shown nb1 page. The controller's
 * signals disable the button while a search runs, switch nb1 to the results page and show
 * messages. The pop-up menu's select-all and open-page commands act on lv_top.
 */
#include "lists/TSearchPart.h"

#include <QAction>
#include <QDesktopServices>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QUrl>
#include <algorithm>

#include "widgets/Dialogs.h"

namespace {
// The selected rows of a view, in list order.
std::vector<int> SelectedRows(const QTreeView* view) {
    std::vector<int> rows;
    if (!view->selectionModel()) return rows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows()) rows.push_back(index.row());
    // selectedRows comes in selection order; sorting gives list order, so picking rows 5 then 2
    // yields 2, 5.
    std::sort(rows.begin(), rows.end());
    return rows;
}

constexpr int kSearchAddressColumn = 3;  // lv_top's search address
}  // namespace

TSearchPart::TSearchPart(const TSearchWidgets& widgets, SearchController* search, QObject* parent)
    : QObject(parent), w_(widgets) {
    if (w_.edt_search) w_.edt_search->installEventFilter(this);
    if (w_.lv_Search->model() != search->Results()) w_.lv_Search->setModel(search->Results());
    connect(search, &SearchController::searchingChanged, w_.btn_search,
            [this](bool searching) { w_.btn_search->setEnabled(!searching); });
    connect(search, &SearchController::resultsShown, this, [this] { w_.nb1->setCurrentIndex(1); });
    connect(search, &SearchController::messageRequested, this,
            [this](const QString& text) { Dialogs::ShowMessage(w_.edt_search->window(), text); });
    // A double click reads the list on the shown page, not the list clicked: nb1 decides which
    // one.
    for (QTreeView* list : {w_.lv_top, w_.lv_Search})
        connect(list, &QAbstractItemView::doubleClicked, this, [this] { ChooseSelectedSongs(); });
}

void TSearchPart::btn_searchClick() {
    emit searchRequested(w_.edt_search->text());
}

void TSearchPart::edt_searchKeyUp(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) btn_searchClick();
}

void TSearchPart::A6Click() {
    w_.lv_top->selectAll();
}

void TSearchPart::U1Click() {
    const std::vector<int> selected = SelectedRows(w_.lv_top);
    // Nothing opens for zero or several selected rows; pm_downPopup enables the command under the
    // same test.
    if (selected.size() != 1) return;
    const QUrl url(w_.lv_top->model()->index(selected.front(), kSearchAddressColumn).data().toString());
    // Only web pages: an address from a page must not start a local program or open a file.
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == "http" || scheme == "https")) QDesktopServices::openUrl(url);
}

void TSearchPart::pm_downPopup(QWidget* openedOn, QAction* openPage, QAction* separatorBefore) {
    const bool enabled = openedOn == w_.lv_top && SelectedRows(w_.lv_top).size() == 1;
    if (openPage) openPage->setEnabled(enabled);
    if (separatorBefore) separatorBefore->setEnabled(enabled);
}

std::vector<SongListModel::Entry> TSearchPart::SelectedSongs() const {
    const bool top = w_.nb1->currentIndex() == 0;
    const QTreeView* list = top ? w_.lv_top : w_.lv_Search;
    // A list whose model is not a SongListModel yields no songs.
    const auto* model = qobject_cast<const SongListModel*>(list->model());
    std::vector<SongListModel::Entry> songs;
    if (!model) return songs;
    for (int row : SelectedRows(list)) songs.push_back(model->EntryAt(row));
    return songs;
}

void TSearchPart::ChooseSelectedSongs() {
    // fromSearch is true for any page other than 0.
    emit songsChosen(SelectedSongs(), w_.nb1->currentIndex() != 0);
}

bool TSearchPart::eventFilter(QObject* watched, QEvent* e) {
    if (watched == w_.edt_search && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(e);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // A press only arms the flag. Keys other than Enter act on any release that is not
        // auto-repeated, and auto-repeated presses and releases are ignored.
        if (e->type() == QEvent::KeyPress) {
            if (enter && !key->isAutoRepeat()) enterPressed_ = true;
        } else if (!key->isAutoRepeat() && (!enter || enterPressed_)) {
            // The release of an Enter that closed a message box must not start the search again.
            if (enter) enterPressed_ = false;
            edt_searchKeyUp(key->key());
        }
    }
    // The event is never consumed, so edt_search still receives every key.
    return QObject::eventFilter(watched, e);
}
