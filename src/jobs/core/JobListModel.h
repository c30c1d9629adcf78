#pragma once
// The job table as an item model: one row per job row of the job list, in the order they were
// added, with the eight columns of the download list and the row's state image in column 0
// (its index under StateImageRole, its picture under Qt::DecorationRole once pictures are given).
// Texts and images are read from the jobs themselves; their changes, and the rows of jobs that left,
// are gathered and announced at most once a frame, so a big batch of jobs costs one repaint a frame,
// not one per update or per finished song. A leaving row shows its last texts until then, but no
// longer has a job (JobAt gives null). New rows come at once.
#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QTimer>
#include <memory>
#include <unordered_map>
#include <vector>

class TJob;
struct TJobRow;

class JobListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int StateImageRole = Qt::UserRole + 1;  // int: a JobImage
    static constexpr int FrameMs = 16;

    explicit JobListModel(QObject* parent = nullptr);

    // Pictures of the state images, by JobImage index.
    void SetStateImages(QList<QIcon> images);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    TJob* JobAt(int row) const;
    int RowOf(const TJob& job) const;  // -1 when the job has no row

    // For the job list.
    void AddRow(TJob& job);
    void RowChanged(const TJob& job);  // a text or the image; announced with the next frame
    void RemoveRow(const TJob& job);  // the job may be destroyed right after
    void AnnounceLogLine(const TJob& job) { emit LogLineAdded(&job); }

signals:
    // The job's log has a new last line.
    void LogLineAdded(const TJob* job);
    // The job's row leaves with the next frame; the job itself may be gone before.
    void RowLeaving(const TJob* job);

private:
    void AnnounceChanges();
    void RemoveLeftRows();
    const TJobRow* RowAt(int row) const;

    struct Entry {
        TJob* job;                      // null once the job has left
        bool changed;
        std::shared_ptr<TJobRow> left;  // the left job's last texts, shown until the row goes
    };
    std::vector<Entry> rows_;
    std::unordered_map<const TJob*, int> rowOf_;
    QList<QIcon> images_;
    QTimer frame_;
};
