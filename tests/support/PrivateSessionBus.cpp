/*
 * Starts a private dbus-daemon and keeps the address it prints as its first line; Connect joins
 * that bus under a name and Stop kills the daemon.
 */
#include "support/PrivateSessionBus.h"

PrivateSessionBus::PrivateSessionBus() {
    daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
    if (!daemon_.waitForStarted(10000)) return;
    // Waits until a whole line is readable or 10 s pass without output.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {}
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus() {
    Stop();
}

QDBusConnection PrivateSessionBus::Connect(const QString& name) const {
    QDBusConnection::disconnectFromBus(name);
    return QDBusConnection::connectToBus(address_, name);
}

void PrivateSessionBus::Stop() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.kill();
    daemon_.waitForFinished(10000);
}
