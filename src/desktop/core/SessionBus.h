#pragma once
// The session bus, reached on a worker thread: connecting (and the bus's greeting) never holds the
// window, whatever the bus does. `ready` runs on `context`'s thread with the connection, which is
// not connected when there is no session bus (DBUS_SESSION_BUS_ADDRESS unset or unreachable); it
// does not run once `context` is gone.
#include <QDBusConnection>
#include <functional>

class QObject;

void ReachSessionBus(QObject* context, std::function<void(const QDBusConnection&)> ready);
