// The program's window on a private session bus, made the way the program makes it: the desktop's
// media controls reach the window (raise, the exit question, the loop button), and a job that ends
// while the window is out of sight is told by a notification service, here a fake that records it.
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTest>
#include <QToolButton>

#include "E2eWindow.h"
#include "service/SiteRules.h"
#include "support/FakeNotifications.h"
#include "support/FixtureHttpServer.h"
#include "support/PrivateSessionBus.h"
#include "support/TempFolder.h"
#include "ui_TFrm_Main.h"

namespace {
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.vorlo");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
}  // namespace

class E2eDesktopTest : public QObject {
    Q_OBJECT
    TempFolder appDir, saveDir;
    FixtureHttpServer service;  // every page the start-up asks for is missing: nothing to fetch
    std::unique_ptr<PrivateSessionBus> bus;
    std::unique_ptr<TFrm_Main> f;
    QStringList questions;
    bool answerYes = false;

    // The program answers on this thread's event loop: each call waits with the loop turning.
    QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& args = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, interface, method);
        call.setArguments(args);
        QDBusPendingCall pending = QDBusConnection(QStringLiteral("client")).asyncCall(call, 10000);
        static_cast<void>(
            QTest::qWaitFor([&] { return pending.isFinished(); }, 15000));  // unfinished: an invalid reply
        return pending.reply();
    }
    bool SetPlayerProperty(const QString& name, const QVariant& value) {
        return Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {QStringLiteral("org.mpris.MediaPlayer2.Player"), name, QVariant::fromValue(QDBusVariant(value))})
                   .type() == QDBusMessage::ReplyMessage;
    }

private slots:
    void initTestCase() {
        bus = std::make_unique<PrivateSessionBus>();
        QVERIFY(!bus->Address().isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->Address().toUtf8());  // the program's session bus
        QVERIFY(bus->Connect(QStringLiteral("client")).isConnected());
        DefaultHosts().search = DefaultHosts().chart = DefaultHosts().image = service.Host();
        Dialogs::SetResponder([this](const Dialogs::Request& r) {
            if (r.kind == Dialogs::Kind::Confirm) questions << r.text;
            return Dialogs::Answer{r.kind == Dialogs::Kind::Confirm ? answerYes : true, {}, {}, {}};
        });
        appDir.Write("config.ini", "[Config]\nShow_Wiz=0\nAutoPlay=0\nSaveDir=" + saveDir.Path() + "\n");
        f = e2e::StartProgram(appDir.Path());
        f->show();
        QTRY_VERIFY_WITH_TIMEOUT(f->Parts()->mpris->Registered(), 10000);
    }

    void cleanupTestCase() {
        f.reset();
        Dialogs::SetResponder({});
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    }

    void mediaControlsReachTheWindow() {
        // Loop is the loop button's state, set as a click would set it.
        QVERIFY(SetPlayerProperty(QStringLiteral("LoopStatus"), QStringLiteral("Playlist")));
        QTRY_VERIFY(f->Form().btn_loop->isChecked());
        QVERIFY(ConfigInfo.LoopPlay);
        QCOMPARE(f->Form().btn_loop->toolTip(), QStringLiteral("取消循环播放"));
        QVERIFY(SetPlayerProperty(QStringLiteral("Shuffle"), true));
        QTRY_VERIFY(f->Form().btn_ran->isChecked());
        QVERIFY(ConfigInfo.RandomPlay);

        // Raise brings the window back from the tray.
        f->hide();
        QCOMPARE(Call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise")).type(),
                 QDBusMessage::ReplyMessage);
        QTRY_VERIFY(f->isVisible());

        // Quit asks the exit question; answered no, the program stays.
        answerYes = false;
        QCOMPARE(Call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit")).type(),
                 QDBusMessage::ReplyMessage);
        QTRY_COMPARE(questions.size(), 1);
        QCOMPARE(questions[0], QStringLiteral("你确定要退出吗？"));
        QVERIFY(!f->Closing());
    }

    void aJobEndingOutOfSightIsNotified() {
        FakeNotifications notifications;
        QVERIFY(notifications.Serve(bus->Connect(QStringLiteral("service"))));
        TJobList* jobs = f->Parts()->jobs.get();

        // In sight, the job list tells it.
        f->show();
        emit jobs->jobEnded(QStringLiteral("一"), true);
        QTest::qWait(200);
        QVERIFY(notifications.notes.isEmpty());

        f->hide();
        emit jobs->jobEnded(QStringLiteral("二"), true);
        emit jobs->jobEnded(QStringLiteral("三"), false);
        QTRY_COMPARE(notifications.notes.size(), 2);
        QCOMPARE(notifications.notes[0].summary, QStringLiteral("Vorlo音乐批量下载"));
        QCOMPARE(notifications.notes[0].body, QStringLiteral("二：下载完成。"));
        QCOMPARE(notifications.notes[1].body, QStringLiteral("三：下载失败。"));
        f->show();
    }
};

QTEST_MAIN(E2eDesktopTest)
#include "e2e_desktop_qtest.moc"
