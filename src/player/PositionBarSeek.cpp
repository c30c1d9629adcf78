/*
 * Watches the bar's mouse events through an event filter: a left press starts a drag, each move
 * sets the bar to the value under the pointer, and the release emits seekRequested once with that
 * value. ValueAt maps pixels to values, and the filter consumes those events so the bar itself
 * never handles them.
 */
#include "player/PositionBarSeek.h"

#include <QMouseEvent>
#include <QProgressBar>

#include <algorithm>

PositionBarSeek::PositionBarSeek(QProgressBar* bar, QObject* parent) : QObject(parent), bar_(bar) {
    bar_->installEventFilter(this);
    bar_->setCursor(Qt::PointingHandCursor);
}

int PositionBarSeek::ValueAt(const QProgressBar* bar, int x) {
    // The width is at least 1, so a bar with no size does not divide by zero. For example, x=50 on
    // a 200-pixel bar of 0..1000 gives 250, and an x past either edge clamps to the minimum or the
    // maximum.
    const int width = std::max(1, bar->width());
    const double fraction = std::clamp(static_cast<double>(x) / width, 0.0, 1.0);
    return bar->minimum() + static_cast<int>(fraction * (bar->maximum() - bar->minimum()));
}

bool PositionBarSeek::eventFilter(QObject* watched, QEvent* event) {
    if (watched != bar_ || bar_->maximum() <= bar_->minimum()) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left press starts a drag; a press of any other button ends one and is passed
            // on.
            if (event->type() == QEvent::MouseButtonPress) dragging_ = mouse->button() == Qt::LeftButton;
            if (!dragging_) return false;
            const int value = ValueAt(bar_, qRound(mouse->position().x()));
            bar_->setValue(value);
            if (event->type() == QEvent::MouseButtonRelease) {
                dragging_ = false;
                emit seekRequested(value);
            }
            return true;
        }
        default:
            return false;
    }
}
