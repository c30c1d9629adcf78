#pragma once
// A timer on the calling (window's) thread that measures how late its own ticks come: the longest
// lateness seen tells how long the thread was kept from its events.
//
//   UiWatchdog watchdog;          // ticking from here on
//   ... let the operation run, waiting with QTRY_* or QTest::qWait ...
//   QVERIFY(watchdog.WorstLateMs() < 50);
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class UiWatchdog {
public:
    explicit UiWatchdog(int intervalMs = 10) : interval_(intervalMs) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            worst_ = std::max(worst_, now - last_ - interval_);
            last_ = now;
            ++ticks_;
        });
        clock_.start();
        timer_.start(interval_);
    }
    qint64 WorstLateMs() const { return worst_; }
    int Ticks() const { return ticks_; }

private:
    int interval_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, worst_ = 0;
    int ticks_ = 0;
};
