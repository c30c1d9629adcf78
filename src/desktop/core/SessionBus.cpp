#include "desktop/core/SessionBus.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

void ReachSessionBus(QObject* context, std::function<void(const QDBusConnection&)> ready) {
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcher<void>::finished, context, [watcher, ready = std::move(ready)] {
        watcher->deleteLater();
        ready(QDBusConnection::sessionBus());  // made by the worker: no waiting here
    });
    watcher->setFuture(QtConcurrent::run([] { QDBusConnection::sessionBus(); }));
}
