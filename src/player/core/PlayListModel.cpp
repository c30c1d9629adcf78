/*
 * A Qt table model over a vector of entries, each a PlayListRow with a stable id and a state image
 * number. Callers name songs by id rather than by row, since rows shift when others are removed;
 * RowOf turns an id into its current row by a linear search. Each setter changes one field and
 * reports dataChanged for that one cell only, and Append and Remove wrap their changes in the
 * begin and end calls views rely on to keep their rows in step.
 */
#include "player/core/PlayListModel.h"

#include <algorithm>

PlayListModel::PlayListModel(QObject* parent) : QAbstractTableModel(parent) {}

int PlayListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PlayListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : PlayColumn::Count;
}

QVariant PlayListModel::data(const QModelIndex& index, int role) const {
    // An index from a view that has not caught up with a removal may point past the end; it reads
    // as no data.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Entry& entry = rows_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case PlayColumn::Name:
                return entry.song.name;
            case PlayColumn::Type:
                return entry.song.type;
            case PlayColumn::Time:
                return entry.song.time;
            case PlayColumn::Lyrics:
                return entry.song.lyrics;
            case PlayColumn::Folder:
                return entry.song.folder;
            default:
                return {};
        }
    }
    // The state image and its icon belong to the Name column only; other columns carry display
    // text alone.
    if (index.column() != PlayColumn::Name) return {};
    if (role == StateImageRole) return entry.image;
    // An image number with no icon set through SetStateIcons shows no decoration.
    if (role == Qt::DecorationRole && icons_.contains(entry.image)) return icons_.value(entry.image);
    return {};
}

QVariant PlayListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const kHeaders[PlayColumn::Count] = {"文件名", "类型", "时长", "歌词", "位置"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= PlayColumn::Count)
        return {};
    return QString::fromUtf8(kHeaders[section]);
}

void PlayListModel::SetStateIcons(QHash<int, QIcon> icons) {
    icons_ = std::move(icons);
    // New icons can change every row's Name cell, so one range from the first row to the last is
    // reported.
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

std::vector<PlayListModel::SongId> PlayListModel::Append(std::vector<PlayListRow> rows) {
    std::vector<SongId> ids;
    if (rows.empty()) return ids;
    const int first = rowCount();
    // Ids start at 1 and only grow, so 0 never names a song. Example: two rows appended to a list
    // of three become rows 3 and 4 with the next two ids.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (PlayListRow& row : rows) {
        rows_.push_back({++lastId_, std::move(row), kNoImage});
        ids.push_back(lastId_);
    }
    endInsertRows();
    return ids;
}

PlayListModel::SongId PlayListModel::Append(PlayListRow row) {
    std::vector<PlayListRow> one;
    one.push_back(std::move(row));
    // Appending a one-row vector always yields exactly one id.
    return Append(std::move(one)).front();
}

bool PlayListModel::Remove(SongId id) {
    const int row = RowOf(id);
    if (row < 0) return false;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    return true;
}

int PlayListModel::RowOf(SongId id) const {
    // 0 is the "no song" id that IdAt returns for a bad row, so it is refused before any search.
    if (id == 0) return -1;
    const auto it = std::find_if(rows_.begin(), rows_.end(), [id](const Entry& e) { return e.id == id; });
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

PlayListModel::SongId PlayListModel::IdAt(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<size_t>(row)].id : 0;
}

const PlayListRow* PlayListModel::Song(SongId id) const {
    const int row = RowOf(id);
    return row < 0 ? nullptr : &rows_[static_cast<size_t>(row)].song;
}

// A missing id reads as kNoImage, the same image a freshly appended row starts with.
int PlayListModel::StateImage(SongId id) const {
    const int row = RowOf(id);
    return row < 0 ? kNoImage : rows_[static_cast<size_t>(row)].image;
}

void PlayListModel::ChangedAt(int row, int column, const QList<int>& roles) {
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, roles);
}

void PlayListModel::SetTime(SongId id, const QString& text) {
    const int row = RowOf(id);
    // Text equal to the current time emits no change, so repeating the same time costs the view
    // nothing.
    if (row < 0 || rows_[static_cast<size_t>(row)].song.time == text) return;
    rows_[static_cast<size_t>(row)].song.time = text;
    ChangedAt(row, PlayColumn::Time, {Qt::DisplayRole});
}

void PlayListModel::SetLyrics(SongId id, const QString& lyricsPath) {
    const int row = RowOf(id);
    if (row < 0) return;
    rows_[static_cast<size_t>(row)].song.lyrics = lyricsPath;
    ChangedAt(row, PlayColumn::Lyrics, {Qt::DisplayRole});
}

void PlayListModel::SetStateImage(SongId id, int image) {
    const int row = RowOf(id);
    if (row < 0 || rows_[static_cast<size_t>(row)].image == image) return;
    rows_[static_cast<size_t>(row)].image = image;
    // The state image changes both the raw image role and the icon the view draws, so both roles
    // are reported.
    ChangedAt(row, PlayColumn::Name, {StateImageRole, Qt::DecorationRole});
}
