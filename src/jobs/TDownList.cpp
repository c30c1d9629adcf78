#include "jobs/TDownList.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTreeWidget>

#include <utility>

#include "jobs/core/TDownSongThread.h"
#include "jobs/TFrm_del.h"

namespace {

constexpr int kJobRole = Qt::UserRole;

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TDownList::TDownList(TJobList* jobs, QTreeWidget* lv_down, QPlainTextEdit* mmo1, TFrm_del* frm_del, QObject* parent)
    : QObject(parent), jobs_(jobs), lv_down_(lv_down), mmo1_(mmo1), frm_del_(frm_del)
{
    jobs_->View = this;
    jobs_->appendPlayListRow = [this](const std::string& name, const std::string& folder) { AppendPlayListRow(name, folder); };
    jobs_->playAfterDownload = [this] { PlayAfterDownload(); };
}

TDownList::~TDownList()
{
    if (jobs_->View == this) {
        jobs_->View = nullptr;
        jobs_->appendPlayListRow = nullptr;
        jobs_->playAfterDownload = nullptr;
    }
}

void TDownList::SetPlayList(QTreeWidget* lv_list) { lv_list_ = lv_list; }

TJob* TDownList::JobOfItem(const QTreeWidgetItem* item) const
{
    return item ? reinterpret_cast<TJob*>(item->data(0, kJobRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* TDownList::ItemOfJob(const TJob& job) const
{
    const auto it = items_.find(&job);
    return it == items_.end() ? nullptr : it->second;
}

TJob* TDownList::SelectedJob() const
{
    const QList<QTreeWidgetItem*> selected = lv_down_->selectedItems();
    return selected.isEmpty() ? nullptr : JobOfItem(selected.first());
}

int TDownList::StateImageOf(const QTreeWidgetItem* item) const
{
    const TJob* job = JobOfItem(item);
    return job ? job->Row.StateImage : jiNone;
}

void TDownList::RowAdded(const TJob& job)
{
    auto* item = new QTreeWidgetItem(lv_down_);
    for (int column = 0; column < jcColumnCount; ++column) item->setText(column, Text(job.Row.Text[static_cast<size_t>(column)]));
    item->setData(0, kJobRole, QVariant::fromValue(reinterpret_cast<quintptr>(&job)));
    items_[&job] = item;
    RowImageChanged(job);
}

void TDownList::RowTextChanged(const TJob& job, int column)
{
    if (QTreeWidgetItem* item = ItemOfJob(job)) item->setText(column, Text(job.Row.Text[static_cast<size_t>(column)]));
}

void TDownList::RowImageChanged(const TJob& job)
{
    if (QTreeWidgetItem* item = ItemOfJob(job))
        item->setIcon(0, stateIcon && job.Row.StateImage >= 0 ? stateIcon(job.Row.StateImage) : QIcon());
}

void TDownList::RowRemoved(const TJob& job)
{
    if (&job == loggedJob_) {
        loggedJob_ = nullptr;
        mmo1_->clear();
    }
    const auto it = items_.find(&job);
    if (it == items_.end()) return;
    it->second->setData(0, kJobRole, QVariant());
    delete it->second;
    items_.erase(it);
}

void TDownList::LogLineAdded(const TJob& job)
{
    if (&job != loggedJob_) return;
    mmo1_->appendPlainText(Text(job.Entry->Log.back()));
    ScrollLogToEnd();
}

void TDownList::ScrollLogToEnd()
{
    QScrollBar* bar = mmo1_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TDownList::Act_startExecute()
{
    if (TJob* job = SelectedJob()) job->StartJob();
}

void TDownList::Act_PauseExecute()
{
    if (TJob* job = SelectedJob()) job->PauseJob();
}

void TDownList::Act_SkipExecute()
{
    if (lv_down_->selectedItems().size() > 1) return;
    if (TJob* job = SelectedJob()) SkipCurrentAddress(*job);
}

void TDownList::DeleteRow(QTreeWidgetItem* item)
{
    if (TJob* job = JobOfItem(item)) jobs_->DeleteJob(*job);
    else delete item;
}

void TDownList::D5Click()
{
    if (lv_down_->selectedItems().isEmpty()) return;
    if (!frm_del_ || !frm_del_->Execute()) return;
    // Taken again: the row may have left the list while the dialog was open (its job finished).
    const QList<QTreeWidgetItem*> selected = lv_down_->selectedItems();
    if (selected.isEmpty() || StateImageOf(selected.first()) == jiClock) return;
    DeleteRow(selected.first());
}

void TDownList::A7Click()
{
    if (!frm_del_ || !frm_del_->Execute()) return;
    for (int row = lv_down_->topLevelItemCount() - 1; row >= 0; --row) {
        if (row >= lv_down_->topLevelItemCount()) continue;   // a deletion may end more than one row
        QTreeWidgetItem* item = lv_down_->topLevelItem(row);
        if (StateImageOf(item) != jiClock) DeleteRow(item);
    }
}

void TDownList::pm_jobPopup(QAction* P5, QAction* P6, QAction* K2, QAction* D5)
{
    const QList<QTreeWidgetItem*> selected = lv_down_->selectedItems();
    if (selected.isEmpty()) {
        for (QAction* a : {P5, P6, K2, D5}) if (a) a->setEnabled(false);
    } else if (StateImageOf(selected.first()) == jiClock) {
        if (D5) D5->setEnabled(false);
    } else {
        for (QAction* a : {P5, P6, K2, D5}) if (a) a->setEnabled(true);
    }
}

void TDownList::lv_downSelectItem(QTreeWidgetItem* item, bool selected)
{
    const TJob* job = selected ? JobOfItem(item) : nullptr;
    if (!job) return;
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(job->Entry->Log.size()));
    for (const std::string& line : job->Entry->Log) lines << Text(line);
    loggedJob_ = job;
    mmo1_->setUpdatesEnabled(false);
    mmo1_->setPlainText(lines.join('\n'));
    ScrollLogToEnd();
    mmo1_->setUpdatesEnabled(true);
}

void TDownList::AppendPlayListRow(const std::string& fileName, const std::string& folder)
{
    if (!lv_list_) return;
    auto* item = new QTreeWidgetItem(lv_list_);
    item->setText(0, Text(fileName));
    item->setText(4, Text(folder));
    item->setText(5, QString());
    arrivedRow_ = item;
}

void TDownList::PlayAfterDownload()
{
    // Plays the song that just arrived, whatever row was selected; its row was added right before.
    QTreeWidgetItem* arrived = std::exchange(arrivedRow_, nullptr);
    if (!lv_list_ || !arrived || lv_list_->indexOfTopLevelItem(arrived) < 0) return;
    if (playerBusy && playerBusy()) return;
    lv_list_->clearSelection();
    lv_list_->setCurrentItem(arrived);
    arrived->setSelected(true);
    if (playCommand) playCommand();
}
