// The player's media controls on a private session bus: a client drives the real playback core
// (null audio output, real MP3 files) through org.mpris.MediaPlayer2.Player and watches its
// PropertiesChanged and Seeked signals; the name is refused when taken, and without a bus nothing
// is registered and nothing is said.
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusMessage>
#include <QDBusReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "desktop/core/MprisBridge.h"
#include "service/ConfigInfo.h"
#include "service/SiteRules.h"
#include "support/FixtureHttpServer.h"
#include "support/PrivateSessionBus.h"
#include "support/SongFiles.h"
#include "support/TempFolder.h"
#include "tags/core/SongTags.h"

namespace {
// Each test gets a private session bus from init, a PlaybackController over three generated MP3
// files with a null audio output, and an MprisBridge registered on a connection named "program". A
// second connection, "client", makes the calls. CallAndWait sends each call asynchronously and
// turns the event loop until the reply comes, because the bridge answers on the same thread.
// PropertiesWatch and SeekWatch record signals, so tests can compare what is announced with what
// Get returns and with core_'s state. cleanup tears down in reverse: bridge, core, both
// connections, then the bus.
const QString kService = QString::fromLatin1(MprisBridge::kServiceName);
const QString kPath = QString::fromLatin1(MprisBridge::kObjectPath);
const QString kPlayer = QString::fromLatin1(MprisBridge::kPlayerInterface);
// The length of every generated song; mpris:length must be within 0.3 s of 4,000,000 µs.
constexpr int kSongSeconds = 4;

// Collects PropertiesChanged of the player interface, each as its map of changed values.
class PropertiesWatch : public QObject {
    Q_OBJECT
public:
    // Subscribes through the given connection to the Properties interface, filtered by service and
    // path; the slot's arguments match the signal's string, map and string list.
    explicit PropertiesWatch(QDBusConnection bus) {
        bus.connect(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"), this, SLOT(Changed(QString, QVariantMap, QStringList)));
    }
    QList<QVariantMap> changes;
    // The last value a change announced for `name`.
    QVariant Last(const QString& name) const {
        // Scans newest first, so the most recent announcement wins; an empty QVariant means the
        // name was never announced, which Announced relies on.
        for (auto it = changes.rbegin(); it != changes.rend(); ++it)
            if (it->contains(name)) return it->value(name);
        return {};
    }
    bool Announced(const QString& name) const { return Last(name).isValid(); }

public slots:
    void Changed(const QString& interface, const QVariantMap& changed, const QStringList&) {
        // Changes of other interfaces, such as the root one, are ignored, and the invalidated list
        // is unused.
        if (interface == kPlayer) changes << changed;
    }
};

// Collects Seeked positions (µs).
class SeekWatch : public QObject {
    Q_OBJECT
public:
    explicit SeekWatch(QDBusConnection bus) {
        // Seeked carries its position as a 64-bit integer, hence the qlonglong slot.
        bus.connect(kService, kPath, kPlayer, QStringLiteral("Seeked"), this, SLOT(Seeked(qlonglong)));
    }
    QList<qlonglong> positions;
public slots:
    void Seeked(qlonglong position) { positions << position; }
};

// A client on a connection of its own. The program answers on this thread's event loop, so each
// call waits with the loop turning rather than blocking it.
QDBusMessage CallAndWait(const QDBusConnection& bus, const QString& interface, const QString& method,
                         const QVariantList& args = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    call.setArguments(args);
    // The bus gives up after 10 s, before the 15 s wait ends, so a call that gets no answer comes
    // back as an error reply.
    QDBusPendingCall pending = bus.asyncCall(call, 10000);
    static_cast<void>(QTest::qWaitFor([&] { return pending.isFinished(); }, 15000));  // unfinished: an invalid reply
    // A failed or timed-out call yields an error message, whose arguments are empty.
    return pending.reply();
}

// Properties.Get wraps its value in a QDBusVariant; other values pass through unchanged.
QVariant Unwrapped(const QVariant& value) {
    return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
}

QVariantMap MetadataOf(const QVariant& value) {
    // A map inside a map comes from the bus as a QDBusArgument.
    if (value.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    // A value already delivered as a plain map is taken as it is.
    return value.toMap();
}
}  // namespace

class MprisBusTest : public QObject {
    Q_OBJECT

    TempFolder folder_;
    TConfigInfo config_;               // the program's settings record, as the window hands it to the cores
    FixtureHttpServer lyricsService_;  // the lyrics lookup of songs without lyrics goes here
    // A new bus for every test, so names and connections never carry over.
    std::unique_ptr<PrivateSessionBus> bus_;
    // Built in init from config_ after its play modes are reset.
    std::unique_ptr<PlaybackController> core_;
    std::unique_ptr<MprisBridge> bridge_;
    QStringList songs_;

    // Looks up the connection named "client" opened in init; once it is disconnected, the lookup
    // is no longer connected, which busThatGoesAwayChangesNothing waits for.
    QDBusConnection Client() { return QDBusConnection(QStringLiteral("client")); }

    // The song id of a playlist row; MprisBridge::TrackId turns it into the mpris:trackid object
    // path.
    PlayListModel::SongId Row(int i) { return core_->PlayList.IdAt(i); }
    QVariant Get(const QString& interface, const QString& name) {
        const QDBusMessage reply =
            CallAndWait(Client(), QStringLiteral("org.freedesktop.DBus.Properties"), "Get", {interface, name});
        // When the call fails, value(0) gives an invalid QVariant, so a failed Get reads as empty.
        return Unwrapped(reply.arguments().value(0));
    }
    QVariant Property(const QString& name) { return Get(kPlayer, name); }
    // Properties.Set takes its value as a variant, hence the QDBusVariant. True only for a normal
    // reply; errors and timeouts give false.
    bool SetProperty(const QString& name, const QVariant& value) {
        const QDBusMessage reply = CallAndWait(Client(), QStringLiteral("org.freedesktop.DBus.Properties"), "Set",
                                               {kPlayer, name, QVariant::fromValue(QDBusVariant(value))});
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    QString Status() { return Property(QStringLiteral("PlaybackStatus")).toString(); }
    QVariantMap Metadata() { return MetadataOf(Property(QStringLiteral("Metadata"))); }
    QDBusMessage CallPlayer(const QString& method, const QVariantList& args = {}) {
        return CallAndWait(Client(), kPlayer, method, args);
    }

private slots:
    // Runs once: the songs are made once and shared by every test. SaveDir points at them so
    // ScanPlayList finds them.
    void initTestCase() {
        config_.SaveDir = folder_.Path();
        DefaultHosts().search = lyricsService_.Host();
        for (const char* name : {"一.mp3", "二.mp3", "三.mp3"}) {
            QVERIFY(MakeSong(folder_.File(name), kSongSeconds, Mp3Codec()));
            songs_ << QString::fromStdString(folder_.File(name));
        }
        // The second song carries tags, which its metadata shows in place of the file name.
        QCOMPARE(AddMissingSongTags(folder_.File("二.mp3"), SongFormat::Mp3, {"第二首", "歌手乙", "专辑丙"}), "");
    }

    void init() {
        // config_ lives across tests and loopShuffleAndVolumeAreTheWindowsToChange changes both
        // modes, so they are reset here.
        config_.LoopPlay = config_.RandomPlay = false;
        bus_ = std::make_unique<PrivateSessionBus>();
        // An empty address means the private bus did not start.
        QVERIFY(!bus_->Address().isEmpty());
        core_ = std::make_unique<PlaybackController>(config_);
        // The null output lets songs play without a sound device.
        core_->mp1.SetAudioOutput("null");
        core_->ScanPlayList();
        QCOMPARE(core_->PlayList.rowCount(), 3);
        bridge_ = std::make_unique<MprisBridge>(*core_, config_);
        // The spy exists before Register, so an emission during the call is not missed.
        QSignalSpy registered(bridge_.get(), &MprisBridge::registrationFinished);
        bridge_->Register(bus_->Connect(QStringLiteral("program")));
        // Taking the name finishes asynchronously; true means the bridge owns it.
        QTRY_COMPARE(registered.count(), 1);
        QCOMPARE(registered.at(0).at(0).toBool(), true);
        QVERIFY(bus_->Connect(QStringLiteral("client")).isConnected());
    }

    // The bridge goes before the core it was built on, and the connections go before the bus they
    // use.
    void cleanup() {
        bridge_.reset();
        core_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        bus_.reset();
    }

    void rootTellsWhoThePlayerIs() {
        const QString root = QStringLiteral("org.mpris.MediaPlayer2");
        QCOMPARE(Get(root, "Identity").toString(), QStringLiteral("Vorlo音乐批量下载"));
        QCOMPARE(Get(root, "DesktopEntry").toString(), QStringLiteral("vorlo"));
        QCOMPARE(Get(root, "CanQuit").toBool(), true);
        QCOMPARE(Get(root, "CanRaise").toBool(), true);
        QCOMPARE(Get(root, "HasTrackList").toBool(), false);
        QCOMPARE(Get(root, "SupportedUriSchemes").toStringList(), QStringList{"file"});
        QVERIFY(Get(root, "SupportedMimeTypes").toStringList().contains("audio/mpeg"));

        QSignalSpy raise(bridge_.get(), &MprisBridge::raiseRequested);
        QSignalSpy quit(bridge_.get(), &MprisBridge::quitRequested);
        // Each call gets a normal reply, and the bridge passes it on as a signal for the window to
        // act on.
        QCOMPARE(CallAndWait(Client(), root, "Raise").type(), QDBusMessage::ReplyMessage);
        QCOMPARE(CallAndWait(Client(), root, "Quit").type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(raise.count(), 1);
        QTRY_COMPARE(quit.count(), 1);
    }

    void transportThroughTheBus() {
        PropertiesWatch watch(Client());
        SeekWatch seeks(Client());
        QCOMPARE(Status(), QStringLiteral("Stopped"));
        QCOMPARE(Property("CanPlay").toBool(), true);
        QCOMPARE(Property("CanGoNext").toBool(), false);  // no current song yet

        // Stopped with no current song: the first row plays.
        QCOMPARE(CallPlayer("PlayPause").type(), QDBusMessage::ReplyMessage);
        // Starting playback is given 20 s, longer than the default wait of QTRY macros.
        QTRY_VERIFY_WITH_TIMEOUT(Status() == QStringLiteral("Playing"), 20000);
        QTRY_COMPARE(watch.Last("PlaybackStatus").toString(), QStringLiteral("Playing"));
        const QVariantMap first = Metadata();
        QCOMPARE(first.value("mpris:trackid").value<QDBusObjectPath>(), MprisBridge::TrackId(Row(0)));
        // Without tags, the title is the file name without its extension.
        QCOMPARE(first.value("xesam:title").toString(), QFileInfo(songs_[0]).completeBaseName());
        // The URL is compared in its percent-encoded form.
        QCOMPARE(first.value("xesam:url").toString(), QString::fromLatin1(QUrl::fromLocalFile(songs_[0]).toEncoded()));
        QVERIFY(qAbs(first.value("mpris:length").toLongLong() - kSongSeconds * 1000000LL) < 300000);
        QVERIFY(watch.Announced("Metadata"));
        QCOMPARE(Property("CanGoNext").toBool(), true);
        // CanGoNext is true while CanGoPrevious is false, since the current row is the first and
        // looping is off.
        QCOMPARE(Property("CanGoPrevious").toBool(), false);  // the first row, no loop
        QCOMPARE(Property("CanSeek").toBool(), true);

        // The position is read on demand and never announced.
        QTRY_VERIFY(Property("Position").toLongLong() > 0);
        QVERIFY(!watch.Announced("Position"));
        // While the song just plays on, nothing is announced again: each change is told once.
        const qsizetype told = watch.changes.size();
        // The song plays on for 300 ms with nothing to announce.
        QTest::qWait(300);
        QCOMPARE(watch.changes.size(), told);

        CallPlayer("PlayPause");
        QTRY_COMPARE(Status(), QStringLiteral("Paused"));
        QTRY_COMPARE(watch.Last("PlaybackStatus").toString(), QStringLiteral("Paused"));

        // A seek while paused: Seeked tells where the song is now.
        const qlonglong before = Property("Position").toLongLong();
        CallPlayer("Seek", {qlonglong(1500000)});
        QTRY_COMPARE(seeks.positions.size(), 1);
        // Paused, the position holds still, so Seeked reports the old position plus 1.5 s, within
        // 2 ms.
        QVERIFY(qAbs(seeks.positions[0] - (before + 1500000)) < 2000);
        // Before the start is the start.
        CallPlayer("Seek", {qlonglong(-60000000)});
        QTRY_COMPARE(seeks.positions.size(), 2);
        QCOMPARE(seeks.positions[1], 0);
        // SetPosition for another track is ignored; for this one it seeks.
        CallPlayer("SetPosition", {QVariant::fromValue(MprisBridge::TrackId(Row(2))), qlonglong(1000000)});
        CallPlayer("SetPosition", {QVariant::fromValue(MprisBridge::TrackId(Row(0))), qlonglong(2000000)});
        // Only the call for the current track seeks, so three Seeked signals in all.
        QTRY_COMPARE(seeks.positions.size(), 3);
        QCOMPARE(seeks.positions[2], 2000000);

        CallPlayer("Next");
        QTRY_VERIFY_WITH_TIMEOUT(
            Metadata().value("mpris:trackid").value<QDBusObjectPath>() == MprisBridge::TrackId(Row(1)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Status() == QStringLiteral("Playing"), 20000);
        QCOMPARE(MetadataOf(watch.Last("Metadata")).value("mpris:trackid").value<QDBusObjectPath>(),
                 MprisBridge::TrackId(Row(1)));
        QCOMPARE(Property("CanGoPrevious").toBool(), true);
        // Tags may be read after playback starts, so the artist is waited for.
        QTRY_COMPARE(Metadata().value("xesam:artist").toStringList(), QStringList{"歌手乙"});
        QCOMPARE(Metadata().value("xesam:title").toString(), QStringLiteral("第二首"));
        QCOMPARE(Metadata().value("xesam:album").toString(), QStringLiteral("专辑丙"));
        QTRY_COMPARE(MetadataOf(watch.Last("Metadata")).value("xesam:album").toString(), QStringLiteral("专辑丙"));

        // Seeking past the end goes on to the next song.
        CallPlayer("Seek", {qlonglong(3600) * 1000000});
        QTRY_VERIFY_WITH_TIMEOUT(
            Metadata().value("mpris:trackid").value<QDBusObjectPath>() == MprisBridge::TrackId(Row(2)), 20000);

        CallPlayer("Stop");
        QTRY_COMPARE(Status(), QStringLiteral("Stopped"));
        QTRY_COMPARE(watch.Last("PlaybackStatus").toString(), QStringLiteral("Stopped"));
        // Stopped, the position reads 0.
        QCOMPARE(Property("Position").toLongLong(), 0);
    }

    // Every row is refused: a web address, a missing file, a folder, a file on another host and
    // text that is not an address.
    void openUriTakesOnlyExistingLocalFiles_data() {
        QTest::addColumn<QString>("uri");
        QTest::newRow("web address") << "http://127.0.0.1:1/song.mp3";
        QTest::newRow("missing file")
            << QUrl::fromLocalFile(QString::fromStdString(folder_.File("none.mp3"))).toString();
        QTest::newRow("folder") << QUrl::fromLocalFile(QString::fromStdString(folder_.Path())).toString();
        QTest::newRow("file on another host") << "file://example.org/tmp/song.mp3";
        QTest::newRow("not an address") << "::::";
    }
    void openUriTakesOnlyExistingLocalFiles() {
        QFETCH(QString, uri);
        const QDBusMessage reply = CallPlayer("OpenUri", {uri});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        // A short wait lets any late effect show before the playlist and the status are checked.
        QTest::qWait(50);
        QCOMPARE(core_->PlayList.rowCount(), 3);
        QCOMPARE(Status(), QStringLiteral("Stopped"));
    }

    void openUriPlaysALocalFile() {
        // A copy of the first song in a folder the playlist does not scan.
        const QString outside = QString::fromStdString(folder_.File("elsewhere/四.mp3"));
        QDir().mkpath(QFileInfo(outside).path());
        QVERIFY(QFile::copy(songs_[0], outside));
        // Even while another song is paused, the opened one takes over.
        core_->Play(Row(1));
        QTRY_VERIFY_WITH_TIMEOUT(Status() == QStringLiteral("Playing"), 20000);
        // The second song is paused when OpenUri arrives.
        core_->Pause();

        const QDBusMessage reply = CallPlayer("OpenUri", {QUrl::fromLocalFile(outside).toString()});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // The opened file is added as a fourth row and becomes the current song.
        QTRY_COMPARE(core_->PlayList.rowCount(), 4);
        QTRY_VERIFY_WITH_TIMEOUT(
            Status() == QStringLiteral("Playing") && Metadata().value("xesam:url").toString() ==
                                                         QString::fromLatin1(QUrl::fromLocalFile(outside).toEncoded()),
            20000);
        QCOMPARE(core_->CurrentSong, Row(3));
    }

    void loopShuffleAndVolumeAreTheWindowsToChange() {
        // The window's side, as the program wires it: a request sets the mode and says so.
        connect(bridge_.get(), &MprisBridge::loopRequested, this, [this](bool on) { config_.LoopPlay = on; });
        connect(bridge_.get(), &MprisBridge::shuffleRequested, this, [this](bool on) { config_.RandomPlay = on; });
        // Volume requests are only recorded; the window's side is played by SetVolume below.
        QSignalSpy volumeRequests(bridge_.get(), &MprisBridge::volumeRequested);
        PropertiesWatch watch(Client());

        const struct {
            const char* set;
            const char* reads;
        } loops[] = {{"Playlist", "Playlist"}, {"None", "None"}, {"Track", "Playlist"}, {"Bogus", "Playlist"}};
        for (const auto& loop : loops) {
            QVERIFY(SetProperty("LoopStatus", QString::fromLatin1(loop.set)));
            QTRY_COMPARE(Property("LoopStatus").toString(), QString::fromLatin1(loop.reads));
            QCOMPARE(config_.LoopPlay, QString::fromLatin1(loop.reads) == "Playlist");
        }
        // The last announced loop status is Playlist, from the final Bogus row.
        QTRY_COMPARE(watch.Last("LoopStatus").toString(), QStringLiteral("Playlist"));

        QVERIFY(SetProperty("Shuffle", true));
        QTRY_COMPARE(watch.Last("Shuffle").toBool(), true);
        QVERIFY(config_.RandomPlay);

        // A change in the window is announced once it says so.
        config_.LoopPlay = false;
        // Refresh picks up the window's change of config_ and announces it.
        bridge_->Refresh();
        QTRY_COMPARE(watch.Last("LoopStatus").toString(), QStringLiteral("None"));

        // The volume is the window's control: a request, clamped; its moves are announced.
        QVERIFY(SetProperty("Volume", 1.5));
        QTRY_COMPARE(volumeRequests.count(), 1);
        // 1.5 is clamped to 1.0, and below -0.5 is clamped to 0.0.
        QCOMPARE(volumeRequests.at(0).at(0).toDouble(), 1.0);
        QVERIFY(SetProperty("Volume", -0.5));
        QTRY_COMPARE(volumeRequests.count(), 2);
        QCOMPARE(volumeRequests.at(1).at(0).toDouble(), 0.0);
        // The window reports its real volume with SetVolume; it is announced and returned by Get.
        bridge_->SetVolume(0.25);
        QTRY_COMPARE(watch.Last("Volume").toDouble(), 0.25);
        QCOMPARE(Property("Volume").toDouble(), 0.25);
        QCOMPARE(Property("Rate").toDouble(), 1.0);
    }

    void nameTakenLeavesTheFirstAlone() {
        // A second core and bridge on a connection of their own ask for the same name.
        PlaybackController other(config_);
        MprisBridge second(other, config_);
        QSignalSpy registered(&second, &MprisBridge::registrationFinished);
        second.Register(bus_->Connect(QStringLiteral("second")));
        QTRY_COMPARE(registered.count(), 1);
        // false, because the program connection already owns the name.
        QCOMPARE(registered.at(0).at(0).toBool(), false);
        QVERIFY(!second.Registered());
        QDBusConnection::disconnectFromBus(QStringLiteral("second"));
        QCOMPARE(Status(), QStringLiteral("Stopped"));  // the first still answers
    }

    void busThatGoesAwayChangesNothing() {
        core_->Play(Row(0));
        QTRY_VERIFY_WITH_TIMEOUT(core_->mp1.Mode() == TPlayerMode::Playing, 20000);
        // Stopping the bus cuts every connection, including the client's.
        bus_->Stop();
        QTRY_VERIFY(!Client().isConnected());
        // With no bus left, core calls and Refresh still run; the core only has to reach Paused.
        core_->Pause();
        core_->Seek(500);
        bridge_->Refresh();
        QTRY_COMPARE(core_->mp1.Mode(), TPlayerMode::Paused);
    }

    void withoutABusNothingIsRegisteredOrSaid() {
        // Any warning at all fails the test, so the bridge must stay silent.
        QTest::failOnWarning(QRegularExpression(".*"));
        PlaybackController other(config_);
        MprisBridge lonely(other, config_);
        QSignalSpy registered(&lonely, &MprisBridge::registrationFinished);
        // The address leads nowhere, so the connection is never connected.
        lonely.Register(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "nowhere"));
        QTRY_COMPARE(registered.count(), 1);
        // Registration still finishes exactly once, with false.
        QCOMPARE(registered.at(0).at(0).toBool(), false);
        // Refresh on a bridge that never registered.
        lonely.Refresh();
        QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    }
};

// Creates the application and runs every private slot as a test.
QTEST_MAIN(MprisBusTest)
#include "mpris_bus_qtest.moc"
