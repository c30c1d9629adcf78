#pragma once
// The keyword search: search start, the worker, the parse into SearchResults and the filling of
// lv_Search; also the handlers of the song lists' pop-up menu that work on lv_top.
#include <QObject>
#include <QString>
#include <functional>
#include "service/SongSearchInfo.h"

class QAction;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

struct TSearchWidgets {
    QLineEdit* edt_search = nullptr;
    QPushButton* btn_search = nullptr;
    QTreeWidget* lv_Search = nullptr;
    QTreeWidget* lv_top = nullptr;
    QStackedWidget* nb1 = nullptr;      // page 0 "Top", page 1 "Search"
};

struct TSearchHooks {
    std::function<int()> typeItem;                     // item index of rg_type, -1 for none
    std::function<void(const QString&)> setStatus;     // first panel of the status bar
};

class TSearchPart : public QObject {
    Q_OBJECT
public:
    TSearchPart(const TSearchWidgets& widgets, TSearchHooks hooks, QObject* parent = nullptr);

    TSongSInfo SearchResults;
    // Receiver of WM_SEARCH_DONE: this object unless the main window takes the message.
    QObject* NotifyWindow = this;

    bool Searching() const { return searching_; }

    void btn_searchClick();
    void edt_searchKeyUp(int key);
    void SearchParse(const std::string& page, const std::string& pattern);   // main thread
    void WmSearchDone(bool pageArrived);
    void A6Click();
    void U1Click();
    void pm_downPopup(QTreeWidget* openedOn, QAction* openPage, QAction* separatorBefore);

    // The row behind an item of lv_Search (its index is stored in column 0); null for others.
    TSongRow RowOfItem(QTreeWidgetItem* item) const;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SetStatus(const QString& text) const;
    void EndSearch();
    std::string ReadSearchPattern() const;

    TSearchWidgets w_;
    TSearchHooks hooks_;
    bool searching_ = false;
    bool enterPressed_ = false;   // an Enter went down in edt_search
};
