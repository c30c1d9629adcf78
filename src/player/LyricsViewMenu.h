#pragma once
// The lyrics box's popup menu pm2: its items are usable only with loaded lyrics, and two of them
// move every line later or earlier by an amount the user types.
#include <QObject>

class QAction;
class QWidget;
class TLrc;

class TLyricsMenu : public QObject {
    Q_OBJECT
public:
    TLyricsMenu(TLrc& lrc, QWidget* dialogParent, QObject* parent = nullptr);

    // Each time pm2 opens: S3 ("保存并关联歌词(&S)"), D2 and A3 enabled only for loaded lyrics.
    void pm2Popup(QAction* S3, QAction* D2, QAction* A3);
    void D2Click();  // "歌词整体延时(&D)..."
    void A3Click();  // "歌词整体提前(&A)..."

private:
    enum class Shift { Delay, Advance };
    void AskAndShift(Shift shift);

    TLrc& lrc_;
    QWidget* dialogParent_;
};
