#pragma once
// A session bus of the test's own: a dbus-daemon started with --session --nofork --print-address
// and killed with the object (or earlier by Stop, for a bus that goes away). Connections to it
// are made by name, so several parties (the program, a client, a fake service) can meet there.
#include <QDBusConnection>
#include <QProcess>
#include <QString>

class PrivateSessionBus {
public:
    PrivateSessionBus();  // Address() is empty when the daemon did not start
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const QString& Address() const { return address_; }
    // A new connection to the bus under `name` (disconnected first if one of that name exists).
    QDBusConnection Connect(const QString& name) const;
    void Stop();

private:
    QProcess daemon_;
    QString address_;
};
