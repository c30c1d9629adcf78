#pragma once
// Turns the selected rows of the song list on screen (lv_top or lv_Search) into download jobs.
#include <QObject>
#include <functional>

#include "service/SongSearchInfo.h"

class QStackedWidget;
class QString;
class QTreeWidget;
class QTreeWidgetItem;
class TJobList;

class TJobCreation : public QObject {
    Q_OBJECT
public:
    TJobCreation(TJobList* jobs, QStackedWidget* nb1, QTreeWidget* lv_top, QTreeWidget* lv_Search, QObject* parent = nullptr);

    // The song row behind an item of each list (from the lists' controllers).
    std::function<TSongRow(QTreeWidgetItem*)> topRowOfItem;
    std::function<TSongRow(QTreeWidgetItem*)> searchRowOfItem;
    // The selected rg_type item, -1 for none.
    std::function<int()> formatItem;
    // The first panel of the status bar.
    std::function<void(const QString&)> showStatus;

    void A5Click();
    bool RowHasJob(QTreeWidgetItem* row) const;
    void AddJob(QTreeWidgetItem* row, bool fromSearch);

    // The identity of a list item for the whole run: a refilled list's items are new rows, even
    // where an item happens to take the memory of an earlier one.
    static uint64_t RowIdentity(QTreeWidgetItem* row);
private:
    TJobList* jobs_;
    QStackedWidget* nb1_;
    QTreeWidget* lv_top_;
    QTreeWidget* lv_Search_;
};
