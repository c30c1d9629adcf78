#pragma once
// The job list on screen: lv_down shows the job list's rows, mmo1 the selected job's log (following
// it line by line while it runs, cleared when the job leaves the list), and the user's commands on
// jobs (start, pause, skip, delete, delete all, the popup) act on the selected row's job. A finished
// job's song reaches the play list from the job list itself (TJobList::songArrived).
#include <QObject>

#include "jobs/core/TJobList.h"

class QAction;
class QModelIndex;
class QPlainTextEdit;
class QTreeView;
class TFrm_del;

class TDownList : public QObject {
    Q_OBJECT
public:
    TDownList(TJobList* jobs, QTreeView* lv_down, QPlainTextEdit* mmo1, TFrm_del* frm_del, QObject* parent = nullptr);

    // The delete dialog, made after the window; without one nothing is ever confirmed.
    void SetDeleteDialog(TFrm_del* frm_del) { frm_del_ = frm_del; }

    TJob* SelectedJob() const;

    void Act_startExecute();
    void Act_PauseExecute();
    void Act_SkipExecute();
    void D5Click();
    void A7Click();
    void pm_jobPopup(QAction* P5, QAction* P6, QAction* K2, QAction* D5);
    // The selected row's job log goes to mmo1 and follows it from then on.
    void lv_downSelectItem(const QModelIndex& row, bool selected);

private:
    void LogLineAdded(const TJob* job);
    void RowLeaving(const TJob* job);
    void DeleteRow(int row);
    int SelectedRow() const;  // -1 without a selection
    int StateImageOf(int row) const;
    void ScrollLogToEnd();

    TJobList* jobs_;
    JobListModel* rows_;
    QTreeView* lv_down_;
    QPlainTextEdit* mmo1_;
    TFrm_del* frm_del_;
    const TJob* loggedJob_ = nullptr;  // the job whose log mmo1 shows
};
