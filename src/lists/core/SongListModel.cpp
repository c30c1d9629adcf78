/*
 * Shows a TSongSInfo list as a Qt table. SetSongs copies row handles into entries_ inside one
 * model reset. rowCount, data and headerData read entries_ and kind_ to pick the columns and
 * texts. The two kinds differ in their header table, in Text's column mapping, and in chart rows
 * without a title being skipped.
 */
#include "lists/core/SongListModel.h"

#include <atomic>

namespace {
// Shared by all models and atomic, so fills on any thread draw distinct values. It starts at 1, so
// Entry's default of 0 never names a filled row.
std::atomic<uint64_t> g_nextIdentity{1};

// The order of each header array is the column order that Text follows. columnCount is the array's
// size.
const char* const kChartHeaders[] = {"序号", "歌曲名", "歌手", "搜索地址"};
const char* const kSearchHeaders[] = {"歌曲名", "歌手", "专辑", "类型", "大小", "速度", "引用地址"};

QString Qs(const std::string& text) {
    return QString::fromStdString(text);
}
}  // namespace

SongListModel::SongListModel(Kind kind, QObject* parent) : QAbstractTableModel(parent), kind_(kind) {}

void SongListModel::SetSongs(const TSongSInfo& songs) {
    beginResetModel();
    entries_.clear();
    entries_.reserve(static_cast<size_t>(songs.Count()));
    for (int i = 0; i < songs.Count(); ++i) {
        const TSongRow& song = songs[i];
        // Null rows are skipped in both kinds. The number stays i + 1, so a skipped row leaves a
        // gap: if the second row has no title, a chart shows 1 then 3.
        if (!song || (kind_ == Kind::Chart && song->Title.empty())) continue;
        entries_.push_back({song, g_nextIdentity++, i + 1});
    }
    endResetModel();
}

void SongListModel::Clear() {
    // Returns early when already empty, so views get no needless reset.
    if (entries_.empty()) return;
    beginResetModel();
    entries_.clear();
    endResetModel();
}

int SongListModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so the children of a valid index have no rows.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int SongListModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return kind_ == Kind::Chart ? static_cast<int>(std::size(kChartHeaders))
                                : static_cast<int>(std::size(kSearchHeaders));
}

QString SongListModel::Text(const TSongSearchInfo& song, int number, int column) const {
    if (kind_ == Kind::Chart) {
        switch (column) {
            case 0:
                return QString::number(number);
            case 1:
                return Qs(song.Title);
            case 2:
                return Qs(song.Singer);
            default:
                // The default case takes column 3. data has already rejected columns beyond
                // columnCount.
                return Qs(song.SearchUrl);
        }
    }
    switch (column) {
        case 0:
            return Qs(song.Title);
        case 1:
            return Qs(song.Singer);
        case 2:
            return Qs(song.Album);
        case 3:
            return Qs(song.TypeText);
        case 4:
            return Qs(song.SizeText);
        case 5:
            return Qs(song.SpeedText);
        default:
            return song.Addresses.empty() ? QString() : Qs(song.Addresses.front());
    }
}

QVariant SongListModel::data(const QModelIndex& index, int role) const {
    // EntryAt does no bounds check, so the row and column are checked here first.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Entry& entry = EntryAt(index.row());
    return Text(*entry.song, entry.number, index.column());
}

QVariant SongListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return {};
    // The section was checked against columnCount above, so the index stays within the chosen
    // array.
    return QString::fromUtf8(kind_ == Kind::Chart ? kChartHeaders[section] : kSearchHeaders[section]);
}
