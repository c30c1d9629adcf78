#pragma once
// Desktop notifications (org.freedesktop.Notifications) that never wait: Notify sends the note and
// returns at once. A note no service took (no bus, no service, an error, or no answer within a few
// seconds) comes back through unanswered(), for the caller to show it another way.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject* parent = nullptr);

    // The bus the notes go to; until it is given, and while it is not connected, none is answered.
    void SetBus(const QDBusConnection& bus);
    void Notify(const QString& title, const QString& text);

signals:
    void unanswered(const QString& title, const QString& text);

private:
    std::optional<QDBusConnection> bus_;
};
