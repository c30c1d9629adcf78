#pragma once
// The rows of one song list as a table. A chart list shows number, title, singer and search
// address (a row without a title is not shown; the number stays the row's place in the chart); the
// search result shows title, singer, album, type, size, speed and reference address. A refill is
// one model reset. Every shown row gets an identity of its own for the whole run, so a refilled
// list's rows are new rows even where they hold the same songs.
#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

#include "service/SongSearchInfo.h"

class SongListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Chart, Search };

    struct Entry {
        TSongRow song;
        uint64_t identity = 0;
        int number = 0;  // 1-based place in the list it was filled from
    };

    explicit SongListModel(Kind kind, QObject* parent = nullptr);

    void SetSongs(const TSongSInfo& songs);
    void Clear();
    const Entry& EntryAt(int row) const { return entries_[static_cast<size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString Text(const TSongSearchInfo& song, int number, int column) const;

    Kind kind_;
    std::vector<Entry> entries_;
};
