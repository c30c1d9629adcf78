#pragma once
// The song lists' commands on the window: the search edit and button start searches of the search
// controller, lv_Search shows its model, and the pop-up menu's handlers (select all, open the
// search page of one chart row). A download command or a double click hands the selected songs of
// the shown list on, as values with their row identities.
#include <QObject>
#include <QString>
#include <vector>

#include "lists/core/SearchController.h"

class QAction;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeView;
class QWidget;

struct TSearchWidgets {
    QLineEdit* edt_search = nullptr;
    QPushButton* btn_search = nullptr;
    QTreeView* lv_Search = nullptr;
    QTreeView* lv_top = nullptr;
    QStackedWidget* nb1 = nullptr;  // page 0 "Top", page 1 "Search"
};

class TSearchPart : public QObject {
    Q_OBJECT
public:
    // search: the controller whose model lv_Search shows; it outlives this view.
    TSearchPart(const TSearchWidgets& widgets, SearchController* search, QObject* parent = nullptr);

    void btn_searchClick();
    void edt_searchKeyUp(int key);
    void A6Click();
    void U1Click();
    void pm_downPopup(QWidget* openedOn, QAction* openPage, QAction* separatorBefore);

    // The selected rows of the list on the shown page, in list order.
    std::vector<SongListModel::Entry> SelectedSongs() const;
    // Emits songsChosen with the selected rows of the shown list.
    void ChooseSelectedSongs();

signals:
    void searchRequested(const QString& keyword);  // the keyword as typed
    void songsChosen(const std::vector<SongListModel::Entry>& songs, bool fromSearch);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TSearchWidgets w_;
    bool enterPressed_ = false;  // an Enter went down in edt_search
};
