#pragma once
// The play list: its rows as a table of five columns (文件名, 类型, 时长, 歌词, 位置). Each row has
// an id that stays with it while rows come and go (0 is no row), so the player names the song it
// plays by id rather than by position. Column 0 carries the row's state image: its index under
// StateImageRole (-1 none, 1 paused, 2 playing) and the matching icon, if given, as decoration.
#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>

#include <vector>

#include "player/core/PlayList.h"

class PlayListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using SongId = quint64;
    static constexpr int StateImageRole = Qt::UserRole + 1;
    static constexpr int kNoImage = -1, kImagePaused = 1, kImagePlaying = 2;

    explicit PlayListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The pictures of the state images, by index.
    void SetStateIcons(QHash<int, QIcon> icons);

    // Rows go to the end, all in one insertion; the ids of the new rows, in order.
    std::vector<SongId> Append(std::vector<PlayListRow> rows);
    SongId Append(PlayListRow row);
    bool Remove(SongId id);

    int RowOf(SongId id) const;                // -1 when the row is gone
    SongId IdAt(int row) const;                // 0 outside the list
    const PlayListRow* Song(SongId id) const;  // null when the row is gone
    int StateImage(SongId id) const;

    void SetTime(SongId id, const QString& text);
    void SetLyrics(SongId id, const QString& lyricsPath);
    void SetStateImage(SongId id, int image);

private:
    struct Entry {
        SongId id;
        PlayListRow song;
        int image = kNoImage;
    };
    void ChangedAt(int row, int column, const QList<int>& roles);

    std::vector<Entry> rows_;
    SongId lastId_ = 0;
    QHash<int, QIcon> icons_;
};
