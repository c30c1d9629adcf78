#pragma once
// A desktop notification service for tests, served on a bus connection of its own. It keeps each
// note, or, told to refuse, answers every one with an error.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Note {
        QString appName, summary, body;
        QVariantMap hints;
    };
    QList<Note> notes;
    bool refuse = false;

    // Exports the service and takes its name on `bus`; false when either failed.
    bool Serve(QDBusConnection bus) {
        return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

public slots:
    uint Notify(const QString& appName, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap& hints, int) {
        if (refuse) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("no notes today"));
            return 0;
        }
        notes << Note{appName, summary, body, hints};
        return static_cast<uint>(notes.size());
    }
};
