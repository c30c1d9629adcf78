/*
 * Sends each desktop note over D-Bus without waiting, and turns every failure into unanswered. A
 * missing or disconnected bus fails at once, while an error reply or the timeout fails later in
 * the watcher's finished handler. The watcher is parented to the notifier and removed with
 * deleteLater once it finishes.
 */
#include "desktop/core/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

namespace {
// A notification service that has not answered by then is taken for none: the note is shown
// another way while it still means something.
constexpr int kAnswerTimeoutMs = 5000;
}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

void DesktopNotifier::SetBus(const QDBusConnection& bus) {
    bus_ = bus;
}

void DesktopNotifier::Notify(const QString& title, const QString& text) {
    if (!bus_ || !bus_->isConnected()) {
        emit unanswered(title, text);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("vorlo")}};
    // The arguments follow Notify's signature in order: app name, replaces-id 0 for a new note,
    // icon, summary, body, no actions, hints, and expire timeout -1 for the server's default.
    call << QStringLiteral("Vorlo音乐批量下载") << 0u << QStringLiteral("vorlo") << title << text << QStringList()
         << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call, kAnswerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, title, text] {
        watcher->deleteLater();
        if (watcher->isError()) emit unanswered(title, text);
    });
}
