#pragma once
// Items of lv_top and lv_Search carry the index of their row in column 0 under Qt::UserRole, so an
// item finds its row even where items and rows are not in step (a row without a title has no item).
#include <QTreeWidgetItem>
#include "service/SongSearchInfo.h"

inline void SetItemRow(QTreeWidgetItem* item, int row) { item->setData(0, Qt::UserRole, row); }

inline TSongRow RowOfListItem(const QTreeWidgetItem* item, const TSongSInfo& list) {
    if (!item) return nullptr;
    bool ok = false;
    const int row = item->data(0, Qt::UserRole).toInt(&ok);
    if (!ok || row < 0 || row >= list.Count()) return nullptr;
    return list[row];
}
