#pragma once
// Makes the position bar pb1 a seek bar: a click puts the song there, a drag moves the bar with
// the mouse and seeks where the button is let go (one seek per gesture, not one per mouse move).
#include <QObject>

class QProgressBar;

class PositionBarSeek : public QObject {
    Q_OBJECT
public:
    explicit PositionBarSeek(QProgressBar* bar, QObject* parent = nullptr);
    // The bar's value under a point of the bar's width (0 .. maximum).
    static int ValueAt(const QProgressBar* bar, int x);
    // While the button is down the bar follows the mouse, not the song.
    bool Dragging() const { return dragging_; }

signals:
    void seekRequested(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QProgressBar* bar_;
    bool dragging_ = false;
};
