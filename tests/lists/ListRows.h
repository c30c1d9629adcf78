#pragma once
// The texts a song list model shows, row by row or column by column, for the list tests.
#include <QAbstractItemModel>
#include <QStringList>

namespace listrows {

inline QStringList RowTexts(const QAbstractItemModel* model, int row) {
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c) out << model->index(row, c).data().toString();
    return out;
}

inline QStringList ColumnTexts(const QAbstractItemModel* model, int column) {
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, column).data().toString();
    return out;
}

}  // namespace listrows
