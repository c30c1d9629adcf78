// Notifications on a private session bus: a fake org.freedesktop.Notifications service records
// what the program sends; without the service, with a service that fails, or without a bus the
// note comes back unanswered (the program then shows its tray balloon).
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "desktop/core/DesktopNotifier.h"
#include "support/PrivateSessionBus.h"

namespace {
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

// A notification service that keeps each note, or refuses every one.
class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    bool refuse = false;
    struct Note {
        QString appName, summary, body;
        QVariantMap hints;
    };
    QList<Note> notes;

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
}  // namespace

class NotifierTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateSessionBus> bus_;

private slots:
    void init() {
        bus_ = std::make_unique<PrivateSessionBus>();
        QVERIFY(!bus_->Address().isEmpty());
    }
    void cleanup() {
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        bus_.reset();
    }

    void aServiceTakesTheNote() {
        FakeNotifications service;
        QDBusConnection serviceBus = bus_->Connect(QStringLiteral("service"));
        QVERIFY(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(serviceBus.registerService(kNotifications));

        DesktopNotifier notifier;
        notifier.SetBus(bus_->Connect(QStringLiteral("program")));
        QSignalSpy unanswered(&notifier, &DesktopNotifier::unanswered);
        notifier.Notify(QStringLiteral("Vorlo音乐批量下载"), QStringLiteral("一：下载完成。"));
        QTRY_COMPARE(service.notes.size(), 1);
        QCOMPARE(service.notes[0].summary, QStringLiteral("Vorlo音乐批量下载"));
        QCOMPARE(service.notes[0].body, QStringLiteral("一：下载完成。"));
        QCOMPARE(service.notes[0].hints.value("desktop-entry").toString(), QStringLiteral("vorlo"));
        QTest::qWait(100);
        QCOMPARE(unanswered.count(), 0);
    }

    void withoutAnAnswerTheNoteComesBack_data() {
        QTest::addColumn<QString>("setting");
        QTest::newRow("no service") << "none";
        QTest::newRow("service fails") << "refusing";
        QTest::newRow("no bus") << "no bus";
        QTest::newRow("bus gone") << "bus gone";
    }
    void withoutAnAnswerTheNoteComesBack() {
        QFETCH(QString, setting);
        FakeNotifications service;
        service.refuse = true;
        if (setting == "refusing") {
            QDBusConnection serviceBus = bus_->Connect(QStringLiteral("service"));
            QVERIFY(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                              QDBusConnection::ExportAllSlots));
            QVERIFY(serviceBus.registerService(kNotifications));
        }
        DesktopNotifier notifier;
        if (setting != "no bus") notifier.SetBus(bus_->Connect(QStringLiteral("program")));
        if (setting == "bus gone") {
            bus_->Stop();
            QTRY_VERIFY(!QDBusConnection(QStringLiteral("program")).isConnected());
        }
        QSignalSpy unanswered(&notifier, &DesktopNotifier::unanswered);
        notifier.Notify(QStringLiteral("Vorlo音乐批量下载"), QStringLiteral("一：下载失败。"));
        QTRY_COMPARE(unanswered.count(), 1);
        QCOMPARE(unanswered.at(0).at(1).toString(), QStringLiteral("一：下载失败。"));
        QVERIFY(service.notes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(NotifierTest)
#include "notifier_qtest.moc"
