#pragma once
// Pictures addressed by index, as tool bars, list rows and the tray icon use them. An index
// outside the list gives an empty icon (no picture), so -1 means "none".
#include <QIcon>
#include <QList>

class TImageList {
public:
    void Add(const QIcon& icon) { icons_.append(icon); }
    int Count() const { return static_cast<int>(icons_.size()); }
    QIcon Icon(int index) const { return index >= 0 && index < Count() ? icons_[index] : QIcon(); }

private:
    QList<QIcon> icons_;
};
