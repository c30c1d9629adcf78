/*
 * Shows the playback core on a bus. It exports the adaptors at kObjectPath and asks for
 * kServiceName without queueing. On each signal from the core or the play list, Refresh rebuilds
 * the property map, compares it with announced_ and sends only the changed keys in one
 * PropertiesChanged. Bus commands are queued through Later so they run after the reply, and each
 * ends with a Refresh. Tags of the current song are read on a worker and checked against tagsOf_,
 * so a late answer for an earlier song is dropped.
 */
#include "desktop/core/MprisBridge.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <filesystem>

#include "desktop/core/MprisAdaptors.h"
#include "platform/RunOnWorker.h"

namespace {
// Bus times are microseconds and the core's are milliseconds: 2000 ms goes out as 2000000 µs.
constexpr qlonglong kUsPerMs = 1000;
// RequestName: fail rather than wait in the queue when another program holds the name.
constexpr uint kDoNotQueue = 4;
// Only these two RequestName answers count as holding the name; any other answer, or an error, is
// a refusal.
constexpr uint kPrimaryOwner = 1, kAlreadyOwner = 4;

// Any mode other than Playing or Paused, including a value outside the enum, reads as Stopped.
const char* StatusText(TPlayerMode mode) {
    switch (mode) {
        case TPlayerMode::Playing:
            return "Playing";
        case TPlayerMode::Paused:
            return "Paused";
        case TPlayerMode::Stopped:
            break;
    }
    return "Stopped";
}
}  // namespace

MprisBridge::MprisBridge(PlaybackController& core, const TConfigInfo& config, QObject* parent)
    : QObject(parent), core_(core), config_(config), player_(new MprisPlayerAdaptor(this)) {
    // The root adaptor is kept by no pointer: its parent, this bridge, owns and deletes it.
    new MprisRootAdaptor(this);
    connect(&core_, &PlaybackController::seeked, this, [this](qint64 ms) { emit player_->Seeked(ms * kUsPerMs); });
    // The status timer's ticks (position, reset) follow play, pause and stop from anywhere; an
    // opened song, a failed open and the list's rows change the rest.
    connect(&core_, &PlaybackController::positionChanged, this, &MprisBridge::Refresh);
    connect(&core_, &PlaybackController::positionReset, this, &MprisBridge::Refresh);
    connect(&core_, &PlaybackController::lengthChanged, this, &MprisBridge::Refresh);
    connect(&core_, &PlaybackController::message, this, &MprisBridge::Refresh);
    connect(&core_.PlayList, &QAbstractItemModel::rowsInserted, this, &MprisBridge::Refresh);
    connect(&core_.PlayList, &QAbstractItemModel::rowsRemoved, this, &MprisBridge::Refresh);
    // Starting from the current values means the first Refresh sends only what changed since
    // construction.
    announced_ = PlayerProperties();
}

MprisBridge::~MprisBridge() {
    if (!registered_) return;
    bus_->unregisterObject(QString::fromLatin1(kObjectPath));
    // Given back without waiting for the answer; the bus frees it anyway when the program ends.
    QDBusMessage release =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
    release << QString::fromLatin1(kServiceName);
    bus_->send(release);
}

void MprisBridge::Register(const QDBusConnection& bus) {
    // A second Register, a disconnected bus or a failed export each report false at once and leave
    // bus_ unset. The bus is copied because registerObject is not const.
    if (bus_ || !bus.isConnected() ||
        !QDBusConnection(bus).registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors)) {
        emit registrationFinished(false);
        return;
    }
    // bus_ is set before the answer comes, so another Register while the request is pending is
    // refused too.
    bus_ = bus;
    QDBusMessage request =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << QString::fromLatin1(kServiceName) << kDoNotQueue;
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(request), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        NameRequestFinished(!reply.isError() && (reply.value() == kPrimaryOwner || reply.value() == kAlreadyOwner));
    });
}

void MprisBridge::NameRequestFinished(bool granted) {
    // On refusal the object is withdrawn and bus_ cleared, so a later Register may try again.
    registered_ = granted;
    if (!granted) {
        bus_->unregisterObject(QString::fromLatin1(kObjectPath));
        bus_.reset();
    }
    announced_ = PlayerProperties();
    emit registrationFinished(granted);
}

void MprisBridge::SetVolume(double volume) {
    // Out-of-range values are clamped: 1.4 is kept as 1.0 and -0.2 as 0.0.
    volume_ = std::clamp(volume, 0.0, 1.0);
    Refresh();
}

void MprisBridge::ReadTagsOfCurrentSong() {
    // tags_ is emptied as tagsOf_ moves on, so Metadata shows the file name until the worker
    // answers; a song missing from the list keeps tags_ empty.
    tagsOf_ = core_.CurrentSong;
    tags_ = {};
    const PlayListRow* song = core_.PlayList.Song(tagsOf_);
    if (!song) return;
    RunOnWorker(
        this,
        [path = (song->folder + song->name).toStdString()] { return ReadSongTags(path).value_or(SongTagValues{}); },
        [this, song = tagsOf_](const SongTagValues& tags) {
            if (song != tagsOf_) return;  // another song plays by now
            tags_ = tags;
            Refresh();
        });
}

void MprisBridge::Refresh() {
    // A change of current song starts a tag read, whose answer calls Refresh again.
    if (core_.CurrentSong != tagsOf_) ReadTagsOfCurrentSong();
    const QVariantMap now = PlayerProperties();
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (announced_.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    // The values are tracked even while unregistered, so no backlog of changes builds up.
    announced_ = now;
    if (changed.isEmpty() || !registered_) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // PropertiesChanged takes the interface name, the changed values, and an empty list of
    // invalidated names.
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    bus_->send(signal);
}

// The id comes from the SongId, not the row position: song id 7 gives /org/vorlo/PlayList/Row7.
QDBusObjectPath MprisBridge::TrackId(PlayListModel::SongId row) {
    // Paths under /org/mpris are the interface's own; a row's id lives under the program's name.
    return QDBusObjectPath(QStringLiteral("/org/vorlo/PlayList/Row%1").arg(row));
}

QVariantMap MprisBridge::Metadata() const {
    const PlayListRow* song = core_.PlayList.Song(core_.CurrentSong);
    if (!song) return {};
    const QString path = song->folder + song->name;
    // Without a tag title, the title is the file name minus its last suffix, so song.mp3 gives
    // song.
    QVariantMap metadata{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId(core_.CurrentSong))},
        {QStringLiteral("xesam:title"),
         tags_.Title.empty() ? QFileInfo(song->name).completeBaseName() : QString::fromStdString(tags_.Title)},
        {QStringLiteral("xesam:url"), QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded())},
    };
    if (!tags_.Artist.empty())
        metadata.insert(QStringLiteral("xesam:artist"), QStringList{QString::fromStdString(tags_.Artist)});
    if (!tags_.Album.empty()) metadata.insert(QStringLiteral("xesam:album"), QString::fromStdString(tags_.Album));
    // The length is known once the song is open.
    if (core_.mp1.IsOpen() && core_.mp1.FileName == path.toStdString())
        metadata.insert(QStringLiteral("mpris:length"), qlonglong(core_.mp1.Length() * kUsPerMs));
    return metadata;
}

QVariantMap MprisBridge::PlayerProperties() const {
    const TPlayerMode mode = core_.mp1.Mode();
    const int rows = core_.PlayList.rowCount();
    // current is -1 without a current song, which makes both CanGoNext and CanGoPrevious false.
    const int current = core_.CurrentSong ? core_.PlayList.RowOf(core_.CurrentSong) : -1;
    const bool canPlay = rows > 0;
    // With 3 rows, row 2 can go next only with LoopPlay, and row 0 can go back only with LoopPlay.
    return {
        {QStringLiteral("PlaybackStatus"), QString::fromLatin1(StatusText(mode))},
        {QStringLiteral("LoopStatus"), config_.LoopPlay ? QStringLiteral("Playlist") : QStringLiteral("None")},
        {QStringLiteral("Rate"), 1.0},
        {QStringLiteral("MinimumRate"), 1.0},
        {QStringLiteral("MaximumRate"), 1.0},
        {QStringLiteral("Shuffle"), config_.RandomPlay},
        {QStringLiteral("Metadata"), Metadata()},
        {QStringLiteral("Volume"), volume_},
        {QStringLiteral("CanGoNext"), current >= 0 && (current + 1 < rows || config_.LoopPlay)},
        {QStringLiteral("CanGoPrevious"), current >= 0 && (current > 0 || config_.LoopPlay)},
        {QStringLiteral("CanPlay"), canPlay},
        {QStringLiteral("CanPause"), canPlay},
        {QStringLiteral("CanSeek"), mode != TPlayerMode::Stopped},
        {QStringLiteral("CanControl"), true},
    };
}

qlonglong MprisBridge::PositionUs() const {
    // Position is 0 while stopped; otherwise the core's milliseconds are turned into microseconds.
    if (core_.mp1.Mode() == TPlayerMode::Stopped) return 0;
    return core_.mp1.Position() * kUsPerMs;
}

void MprisBridge::Later(std::function<void()> command) {
    // The command is queued to this object, so it runs on a later turn of the event loop after the
    // bus reply, and it is dropped if the bridge is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, command = std::move(command)] {
            command();
            Refresh();
        },
        Qt::QueuedConnection);
}

void MprisBridge::Play() {
    Later([this] {
        // From stopped, Play starts the current song if it is still in the list, and otherwise the
        // first row.
        switch (core_.mp1.Mode()) {
            case TPlayerMode::Playing:
                return;
            case TPlayerMode::Paused:
                core_.Play(core_.CurrentSong);  // resumes the paused song
                return;
            case TPlayerMode::Stopped:
                if (core_.Busy()) return;  // the song is about to start, once its lyrics are looked up
                core_.Play(core_.PlayList.Song(core_.CurrentSong) ? core_.CurrentSong : core_.PlayList.IdAt(0));
                return;
        }
    });
}

void MprisBridge::Pause() {
    Later([this] { core_.Pause(); });
}

void MprisBridge::PlayPause() {
    // The mode is read when the call arrives; the chosen command itself runs later through Later.
    if (core_.mp1.Mode() == TPlayerMode::Playing)
        Pause();
    else
        Play();
}

void MprisBridge::Stop() {
    Later([this] { core_.Stop(); });
}

void MprisBridge::Next() {
    Later([this] { core_.Next(); });
}

void MprisBridge::Previous() {
    Later([this] { core_.Previous(); });
}

void MprisBridge::Seek(qlonglong offsetUs) {
    Later([this, offsetUs] {
        if (core_.mp1.Mode() == TPlayerMode::Stopped) return;
        // The offset is cut to whole milliseconds toward zero, so -1500 µs moves back 1 ms.
        const int64_t target = core_.mp1.Position() + offsetUs / kUsPerMs;
        // Beyond the end is the next song, as the interface has it; before the start is the start.
        if (target > core_.mp1.Length())
            core_.Next();
        else
            core_.Seek(std::max<int64_t>(target, 0));
    });
}

void MprisBridge::SetPosition(const QDBusObjectPath& track, qlonglong positionUs) {
    Later([this, track, positionUs] {
        // A call meant for a song that is no longer current, or a position outside it, is ignored.
        if (!core_.CurrentSong || track != TrackId(core_.CurrentSong)) return;
        const int64_t target = positionUs / kUsPerMs;
        // A position equal to the length is still accepted; one past it, or a negative one, is
        // ignored.
        if (positionUs < 0 || target > core_.mp1.Length()) return;
        core_.Seek(target);
    });
}

QString MprisBridge::OpenUri(const QString& uri) {
    const QUrl url(uri, QUrl::StrictMode);
    const bool thisMachine = url.host().isEmpty() || url.host() == QLatin1String("localhost");
    if (!url.isValid() || !url.isLocalFile() || !thisMachine)
        return QStringLiteral("Only file:// addresses of local files are opened");
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    std::error_code error;
    // The error_code form keeps the check from throwing; a path that cannot be examined counts as
    // not a file.
    if (!std::filesystem::is_regular_file(path.toStdString(), error))
        return QStringLiteral("Not an existing file: %1").arg(path);
    // The checks run inside the bus call so a refusal can become its error reply; only the playing
    // waits.
    Later([this, path] { core_.PlayFile(path); });
    return {};
}

void MprisBridge::SetLoopStatus(const QString& status) {
    // The play list loops as a whole or not at all: "Track" is taken as the nearest, "Playlist",
    // which also plays the song again; the announced value says what was applied.
    if (status == QLatin1String("None"))
        emit loopRequested(false);
    else if (status == QLatin1String("Playlist") || status == QLatin1String("Track"))
        emit loopRequested(true);
    // An unknown status requests nothing; Refresh then announces LoopStatus as config_ holds it.
    Refresh();
}

void MprisBridge::SetShuffle(bool on) {
    emit shuffleRequested(on);
    Refresh();
}

void MprisBridge::RequestVolume(double volume) {
    // The request is clamped and passed on; volume_ changes only when the window answers through
    // SetVolume.
    emit volumeRequested(std::clamp(volume, 0.0, 1.0));
}
