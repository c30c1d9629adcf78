// Notifications on a private session bus: a fake org.freedesktop.Notifications service records
// what the program sends; without the service, with a service that fails, or without a bus the
// note comes back unanswered (the program then shows its tray balloon).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "desktop/core/DesktopNotifier.h"
#include "support/FakeNotifications.h"
#include "support/PrivateSessionBus.h"

// Each test function gets a fresh private bus from init and gives it up in cleanup; the fake
// service and the program connect to it under the connection names "service" and "program".
class NotifierTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateSessionBus> bus_;

private slots:
    void init() {
        bus_ = std::make_unique<PrivateSessionBus>();
        QVERIFY(!bus_->Address().isEmpty());
    }
    void cleanup() {
        // The named connections are dropped before the bus is reset, so the next test does not
        // find a stale connection under the same name.
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        bus_.reset();
    }

    void aServiceTakesTheNote() {
        FakeNotifications service;
        QVERIFY(service.Serve(bus_->Connect(QStringLiteral("service"))));

        DesktopNotifier notifier;
        notifier.SetBus(bus_->Connect(QStringLiteral("program")));
        QSignalSpy unanswered(&notifier, &DesktopNotifier::unanswered);
        notifier.Notify(QStringLiteral("Vorlo音乐批量下载"), QStringLiteral("一：下载完成。"));
        QTRY_COMPARE(service.notes.size(), 1);
        QCOMPARE(service.notes[0].summary, QStringLiteral("Vorlo音乐批量下载"));
        QCOMPARE(service.notes[0].body, QStringLiteral("一：下载完成。"));
        QCOMPARE(service.notes[0].hints.value("desktop-entry").toString(), QStringLiteral("vorlo"));
        // This short wait gives a late unanswered signal time to arrive before its count is
        // checked as zero.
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
        // Refusal is set in every row, but the service only joins the bus in the "refusing" row;
        // in the other rows nothing on the bus owns the name.
        service.refuse = true;
        if (setting == "refusing") {
            QVERIFY(service.Serve(bus_->Connect(QStringLiteral("service"))));
        }
        DesktopNotifier notifier;
        // In the "no bus" row SetBus is never called.
        if (setting != "no bus") notifier.SetBus(bus_->Connect(QStringLiteral("program")));
        if (setting == "bus gone") {
            // The bus is stopped, and the test waits until the program's named connection reports
            // itself disconnected, so the note goes out on a dead connection.
            bus_->Stop();
            QTRY_VERIFY(!QDBusConnection(QStringLiteral("program")).isConnected());
        }
        QSignalSpy unanswered(&notifier, &DesktopNotifier::unanswered);
        notifier.Notify(QStringLiteral("Vorlo音乐批量下载"), QStringLiteral("一：下载失败。"));
        QTRY_COMPARE(unanswered.count(), 1);
        // Argument 1 of the signal carries the body, which must come back unchanged for the tray
        // balloon.
        QCOMPARE(unanswered.at(0).at(1).toString(), QStringLiteral("一：下载失败。"));
        QVERIFY(service.notes.isEmpty());
    }
};

// The tests need no widgets, so a GUI-less application runs them.
QTEST_GUILESS_MAIN(NotifierTest)
#include "notifier_qtest.moc"
