/*
 * Joins the job list's model to lv_down and the selected job's log to mmo1, and carries the user's
 * job commands to the selected row's job. The model's LogLineAdded and RowLeaving signals update
 * mmo1 only for loggedJob_, which is set when a row is selected. Deletions go through the shared
 * delete dialog, and rows showing jiClock are never deleted.
 */
#include "jobs/TDownList.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTreeView>

#include <utility>

#include "jobs/TFrm_del.h"
#include "widgets/ShapedTextDelegate.h"

namespace {

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

TDownList::TDownList(TJobList* jobs, QTreeView* lv_down, QPlainTextEdit* mmo1, TFrm_del* frm_del, QObject* parent)
    : QObject(parent), jobs_(jobs), rows_(jobs->Rows()), lv_down_(lv_down), mmo1_(mmo1), frm_del_(frm_del) {
    lv_down_->setModel(rows_);
    lv_down_->setUniformRowHeights(true);  // one line a row: heights are not asked of every row at each layout
    lv_down_->setItemDelegate(new ShapedTextDelegate(lv_down_));  // rows repaint every frame of a batch
    connect(rows_, &JobListModel::LogLineAdded, this, &TDownList::LogLineAdded);
    connect(rows_, &JobListModel::RowLeaving, this, &TDownList::RowLeaving);
}

int TDownList::SelectedRow() const {
    const QModelIndexList selected = lv_down_->selectionModel()->selectedRows();
    // With several rows selected, the first entry of the selection list counts.
    return selected.isEmpty() ? -1 : selected.first().row();
}

TJob* TDownList::SelectedJob() const {
    // JobAt gives null for -1, and for a row whose job has already left.
    return rows_->JobAt(SelectedRow());
}

int TDownList::StateImageOf(int row) const {
    const TJob* job = rows_->JobAt(row);
    // A row without a job counts as jiNone, which keeps it out of the jiClock checks.
    return job ? job->Row.StateImage : jiNone;
}

void TDownList::RowLeaving(const TJob* job) {
    // Only the job shown in mmo1 clears it; loggedJob_ is reset here because the job may be
    // destroyed right after.
    if (job != loggedJob_) return;
    loggedJob_ = nullptr;
    mmo1_->clear();
}

void TDownList::LogLineAdded(const TJob* job) {
    if (job != loggedJob_) return;
    // Only the new last line is appended, not the whole log again.
    mmo1_->appendPlainText(Text(job->Entry->Log.back()));
    ScrollLogToEnd();
}

void TDownList::ScrollLogToEnd() {
    QScrollBar* bar = mmo1_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TDownList::Act_startExecute() {
    if (TJob* job = SelectedJob()) job->StartJob();
}

void TDownList::Act_PauseExecute() {
    if (TJob* job = SelectedJob()) job->PauseJob();
}

void TDownList::Act_SkipExecute() {
    // Skip acts only when exactly one row is selected; with several it does nothing.
    if (lv_down_->selectionModel()->selectedRows().size() > 1) return;
    if (TJob* job = SelectedJob()) SkipCurrentAddress(*job);
}

void TDownList::DeleteRow(int row) {
    if (TJob* job = rows_->JobAt(row)) jobs_->DeleteJob(*job);
}

void TDownList::D5Click() {
    if (SelectedRow() < 0) return;
    if (!frm_del_ || !frm_del_->Execute()) return;
    // Taken again: the row may have left the list while the dialog was open (its job finished).
    const int row = SelectedRow();
    // A row showing jiClock is kept even after the dialog was confirmed.
    if (row < 0 || StateImageOf(row) == jiClock) return;
    DeleteRow(row);
}

void TDownList::A7Click() {
    if (!frm_del_ || !frm_del_->Execute()) return;
    // The walk goes from the last row down to row 0, and each row is checked against the current
    // row count before it is used.
    for (int row = rows_->rowCount() - 1; row >= 0; --row) {
        if (row >= rows_->rowCount()) continue;  // a deletion may end more than one row
        if (StateImageOf(row) != jiClock) DeleteRow(row);
    }
}

void TDownList::pm_jobPopup(QAction* P5, QAction* P6, QAction* K2, QAction* D5) {
    const int row = SelectedRow();
    if (row < 0) {
        for (QAction* a : {P5, P6, K2, D5})
            if (a) a->setEnabled(false);
    } else if (StateImageOf(row) == jiClock) {
        if (D5) D5->setEnabled(false);
    } else {
        for (QAction* a : {P5, P6, K2, D5})
            if (a) a->setEnabled(true);
    }
}

void TDownList::lv_downSelectItem(const QModelIndex& row, bool selected) {
    // A deselection or an invalid index leaves mmo1 and loggedJob_ as they are.
    const TJob* job = selected && row.isValid() ? rows_->JobAt(row.row()) : nullptr;
    if (!job) return;
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(job->Entry->Log.size()));
    for (const std::string& line : job->Entry->Log) lines << Text(line);
    loggedJob_ = job;
    // Painting is off while the whole log is set and scrolled to its end, so mmo1 repaints once at
    // the end.
    mmo1_->setUpdatesEnabled(false);
    mmo1_->setPlainText(lines.join('\n'));
    ScrollLogToEnd();
    mmo1_->setUpdatesEnabled(true);
}
