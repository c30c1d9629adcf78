#include "jobs/TJobCreation.h"

#include <QStackedWidget>
#include <QTreeWidget>

#include "jobs/core/TJobList.h"

namespace {

// Where an item keeps its identity (column 0; the lists keep the row index under Qt::UserRole).
constexpr int kIdentityRole = Qt::UserRole + 0x10B;

}  // namespace

TJobCreation::TJobCreation(TJobList* jobs, QStackedWidget* nb1, QTreeWidget* lv_top, QTreeWidget* lv_Search, QObject* parent)
    : QObject(parent), jobs_(jobs), nb1_(nb1), lv_top_(lv_top), lv_Search_(lv_Search)
{
}

uint64_t TJobCreation::RowIdentity(QTreeWidgetItem* row)
{
    static uint64_t next = 1;
    const QVariant known = row->data(0, kIdentityRole);
    if (known.isValid()) return known.toULongLong();
    const uint64_t identity = next++;
    row->setData(0, kIdentityRole, QVariant::fromValue<qulonglong>(identity));
    return identity;
}

bool TJobCreation::RowHasJob(QTreeWidgetItem* row) const
{
    return row && jobs_->RowHasJob(RowIdentity(row));
}

void TJobCreation::A5Click()
{
    const bool top = nb1_->currentIndex() == 0;
    QTreeWidget* list = top ? lv_top_ : lv_Search_;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        if (row->isSelected() && !RowHasJob(row)) AddJob(row, !top);
    }
}

void TJobCreation::AddJob(QTreeWidgetItem* row, bool fromSearch)
{
    if (!row) return;
    const auto& rowOfItem = fromSearch ? searchRowOfItem : topRowOfItem;
    const TSongRow entry = rowOfItem ? rowOfItem(row) : nullptr;
    if (!entry) return;
    std::string refusal;
    if (!jobs_->AddJob(entry, RowIdentity(row), fromSearch, formatItem ? formatItem() : -1, refusal) && showStatus)
        showStatus(QString::fromStdString(refusal));
}
