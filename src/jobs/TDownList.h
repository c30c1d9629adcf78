#pragma once
// The job list on screen: lv_down mirrors the job rows, mmo1 shows the selected job's log (following
// it line by line while it runs, cleared when the job leaves the list), and the
// user's commands on jobs (start, pause, skip, delete, delete all, the popup) act on the selected
// row's job. A finished job's song goes to the play list lv_list and may start playing there.
#include <QIcon>
#include <QObject>
#include <functional>
#include <unordered_map>

#include "jobs/core/TJobList.h"

class QAction;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TFrm_del;

class TDownList : public QObject, public JobRowView {
    Q_OBJECT
public:
    TDownList(TJobList* jobs, QTreeWidget* lv_down, QPlainTextEdit* mmo1, TFrm_del* frm_del, QObject* parent = nullptr);
    ~TDownList() override;

    // Picture of a state image index (il3); none for -1.
    std::function<QIcon(int)> stateIcon;
    // The player: whether something plays or is paused, and the play command on the selected row.
    std::function<bool()> playerBusy;
    std::function<void()> playCommand;
    // The play list the finished songs go to.
    void SetPlayList(QTreeWidget* lv_list);
    // The delete dialog, made after the window; without one nothing is ever confirmed.
    void SetDeleteDialog(TFrm_del* frm_del) { frm_del_ = frm_del; }

    TJob* JobOfItem(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOfJob(const TJob& job) const;
    TJob* SelectedJob() const;

    void Act_startExecute();
    void Act_PauseExecute();
    void Act_SkipExecute();
    void D5Click();
    void A7Click();
    void pm_jobPopup(QAction* P5, QAction* P6, QAction* K2, QAction* D5);
    void lv_downSelectItem(QTreeWidgetItem* item, bool selected);
    void PlayAfterDownload();

    // JobRowView
    void RowAdded(const TJob& job) override;
    void RowTextChanged(const TJob& job, int column) override;
    void RowImageChanged(const TJob& job) override;
    void RowRemoved(const TJob& job) override;
    void LogLineAdded(const TJob& job) override;

private:
    void AppendPlayListRow(const std::string& fileName, const std::string& folder);
    void DeleteRow(QTreeWidgetItem* item);
    int StateImageOf(const QTreeWidgetItem* item) const;
    void ScrollLogToEnd();

    TJobList* jobs_;
    QTreeWidget* lv_down_;
    QPlainTextEdit* mmo1_;
    TFrm_del* frm_del_;
    QTreeWidget* lv_list_ = nullptr;
    QTreeWidgetItem* arrivedRow_ = nullptr;   // the play-list row of the song that arrived last
    const TJob* loggedJob_ = nullptr;         // the job whose log mmo1 shows
    std::unordered_map<const TJob*, QTreeWidgetItem*> items_;
};
