/*
 * Keeps one Entry per row, pointing at its job, and a map rowOf_ from each job to its row number.
 * AddRow inserts a row at once. RowChanged and RemoveRow only mark the entry and start the
 * single-shot frame_ timer. When the timer fires, AnnounceChanges drops the left rows and sends
 * one dataChanged for the changed span. A removed row keeps a copy of its job's last TJobRow in
 * left, so data can still show it until then.
 */
#include "jobs/core/JobListModel.h"

#include "jobs/core/TJob.h"

namespace {

const char* const kHeaders[jcColumnCount] = {"歌曲名", "歌手", "类型",         "大小",
                                             "进度",   "速度", "当前下载地址", "文件名"};

}  // namespace

JobListModel::JobListModel(QObject* parent) : QAbstractTableModel(parent) {
    frame_.setSingleShot(true);
    frame_.setInterval(FrameMs);
    connect(&frame_, &QTimer::timeout, this, &JobListModel::AnnounceChanges);
}

void JobListModel::SetStateImages(QList<QIcon> images) {
    images_ = std::move(images);
    // Only column 0 shows pictures, so only that column is announced, for every row.
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

int JobListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int JobListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : jcColumnCount;
}

const TJobRow* JobListModel::RowAt(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    const Entry& entry = rows_[static_cast<size_t>(row)];
    // A left row reads its copy, since its job may already be destroyed.
    return entry.job ? &entry.job->Row : entry.left.get();
}

QVariant JobListModel::data(const QModelIndex& index, int role) const {
    const TJobRow* row = index.isValid() ? RowAt(index.row()) : nullptr;
    if (!row) return {};
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(row->Text[static_cast<size_t>(index.column())]);
        case Qt::DecorationRole:
            // An image index outside the given pictures shows no picture.
            if (index.column() == 0 && row->StateImage >= 0 && row->StateImage < images_.size())
                return images_[row->StateImage];
            return {};
        case StateImageRole:
            return row->StateImage;
        default:
            return {};
    }
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= jcColumnCount) return {};
    return QString::fromUtf8(kHeaders[section]);
}

TJob* JobListModel::JobAt(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<size_t>(row)].job : nullptr;
}

int JobListModel::RowOf(const TJob& job) const {
    const auto it = rowOf_.find(&job);
    return it == rowOf_.end() ? -1 : it->second;
}

void JobListModel::AddRow(TJob& job) {
    // A job that is already in the table gets no second row.
    if (RowOf(job) >= 0) return;
    const int row = rowCount();
    beginInsertRows({}, row, row);
    rows_.push_back({&job, false, nullptr});
    rowOf_[&job] = row;
    endInsertRows();
}

void JobListModel::RowChanged(const TJob& job) {
    const int row = RowOf(job);
    if (row < 0) return;
    rows_[static_cast<size_t>(row)].changed = true;
    // A running timer is not restarted, so all changes within one frame share a single
    // announcement, sent at most FrameMs after the first change.
    if (!frame_.isActive()) frame_.start();
}

void JobListModel::RemoveRow(const TJob& job) {
    const int row = RowOf(job);
    if (row < 0) return;
    Entry& entry = rows_[static_cast<size_t>(row)];
    // The row's texts are copied now because the job may be destroyed as soon as this returns.
    entry.left = std::make_shared<TJobRow>(job.Row);
    entry.job = nullptr;
    entry.changed = false;
    // With its rowOf_ entry gone, RowOf gives -1 for this job, so later RowChanged and RemoveRow
    // calls ignore it while the row itself waits for the frame.
    rowOf_.erase(&job);
    emit RowLeaving(&job);
    if (!frame_.isActive()) frame_.start();
}

void JobListModel::RemoveLeftRows() {
    // From the end, one removal per run of neighbouring rows, so no announced row number moves
    // before its own removal.
    bool removed = false;
    for (int last = rowCount() - 1; last >= 0; --last) {
        if (rows_[static_cast<size_t>(last)].job) continue;
        // first walks back over neighbouring left rows. With rows 2, 3 and 5 left out of rows 0 to
        // 5, row 5 is removed alone, then rows 2 and 3 together.
        int first = last;
        while (first > 0 && !rows_[static_cast<size_t>(first - 1)].job) --first;
        beginRemoveRows({}, first, last);
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
        // The loop's --last then goes on with the row just above the run that was removed.
        last = first;
        removed = true;
    }
    if (!removed) return;
    // Rows after a removed run have moved up, so rowOf_ is rebuilt. Only rows with a job remain at
    // this point, so every key written is a live job.
    for (size_t row = 0; row < rows_.size(); ++row) rowOf_[rows_[row].job] = static_cast<int>(row);
}

void JobListModel::AnnounceChanges() {
    RemoveLeftRows();
    // One announcement for the span from the first to the last changed row: the view repaints
    // what it shows of it once.
    int first = -1, last = -1;
    for (size_t row = 0; row < rows_.size(); ++row) {
        if (!rows_[row].changed) continue;
        rows_[row].changed = false;
        if (first < 0) first = static_cast<int>(row);
        last = static_cast<int>(row);
    }
    // If rows 3 and 40 changed, one dataChanged covers rows 3 to 40 and all columns, including the
    // unchanged rows between them.
    if (first >= 0) emit dataChanged(index(first, 0), index(last, jcColumnCount - 1));
}
