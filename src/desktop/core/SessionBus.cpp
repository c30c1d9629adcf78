/*
 * Checks the session bus on a worker, then hands the connection to ready on context's thread,
 * ignoring the worker's result.
 */
#include "desktop/core/SessionBus.h"

#include "platform/RunOnWorker.h"

void ReachSessionBus(QObject* context, std::function<void(const QDBusConnection&)> ready) {
    RunOnWorker(
        context, [] { return QDBusConnection::sessionBus().isConnected(); },
        [ready = std::move(ready)](bool) { ready(QDBusConnection::sessionBus()); });  // made by the worker: no waiting
}
