#pragma once
// Runs work (a fetch, a parse) on a worker pool and hands its value to done on the owner's thread,
// by a queued signal. done never runs once the owner is gone. The work must capture values only:
// it runs on another thread while the window goes on.
#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>
#include <utility>

// A pool of its own, never destroyed: the program's end waits for the application's global pool,
// and must not wait for a fetch that is still running.
inline QThreadPool* WorkerPool() {
    static QThreadPool* pool = new QThreadPool;
    return pool;
}

template <class Work, class Done>
void RunOnWorker(QObject* owner, Work work, Done done) {
    using Result = std::invoke_result_t<Work>;
    auto* watcher = new QFutureWatcher<Result>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(WorkerPool(), std::move(work)));
}
