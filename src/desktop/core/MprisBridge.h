#pragma once
// The player as the desktop's media controls and panels see it (MPRIS 2): on a given bus it
// registers org.mpris.MediaPlayer2.vorlo with the root and player interfaces at
// /org/mpris/MediaPlayer2, reads every value from the playback core when asked, and announces
// each change of them (all but the position) with PropertiesChanged.
// Commands from the bus run on the next turn of the event loop, after the caller has its answer,
// so a message box a command may show never runs inside a bus call.
// Raise, Quit, the loop and random modes and the volume belong to the window: they leave as
// request signals, and the window reports its changes back (SetVolume, Refresh).
// Without a connected bus, or with the name held by another program, nothing is registered and
// nothing is said; a bus that goes away later only makes the announcements go nowhere.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "player/core/PlaybackController.h"
#include "service/ConfigInfo.h"
#include "tags/core/SongTags.h"

class MprisBridge : public QObject, public QDBusContext {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.vorlo";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

    // `config` is the record the play list's loop and random modes are read from.
    MprisBridge(PlaybackController& core, const TConfigInfo& config, QObject* parent = nullptr);
    ~MprisBridge() override;

    // Asks the bus for the name without waiting; registrationFinished tells how it went.
    void Register(const QDBusConnection& bus);
    bool Registered() const { return registered_; }

    // The window's volume control moved (0 silent .. 1 full).
    void SetVolume(double volume);
    // The window changed something the bridge reads (the loop or random mode): announce it.
    void Refresh();

    // ---- For the adaptors.
    // Every player property but Position, as the bus shows it.
    QVariantMap PlayerProperties() const;
    qlonglong PositionUs() const;
    // The track id of a play-list row, which stays the row's while it exists.
    static QDBusObjectPath TrackId(PlayListModel::SongId row);

    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong offsetUs);
    void SetPosition(const QDBusObjectPath& track, qlonglong positionUs);
    // Plays a local song file given as a file:// URI; why it was refused, or empty.
    QString OpenUri(const QString& uri);
    void SetLoopStatus(const QString& status);
    void SetShuffle(bool on);
    void RequestVolume(double volume);
    void RequestRaise() { emit raiseRequested(); }
    void RequestQuit() { emit quitRequested(); }

signals:
    void registrationFinished(bool registered);
    void raiseRequested();
    void quitRequested();
    void loopRequested(bool on);
    void shuffleRequested(bool on);
    void volumeRequested(double volume);

private:
    // Runs a command once the bus call that asked for it has been answered, then announces what changed.
    void Later(std::function<void()> command);
    void NameRequestFinished(bool granted);
    QVariantMap Metadata() const;
    // The current song's tags are read on a worker when it changes; its file name stands in meanwhile.
    void ReadTagsOfCurrentSong();

    PlaybackController& core_;
    const TConfigInfo& config_;
    class MprisPlayerAdaptor* player_;
    std::optional<QDBusConnection> bus_;
    bool registered_ = false;
    double volume_ = 1.0;
    QVariantMap announced_;  // the properties as last announced
    PlayListModel::SongId tagsOf_ = 0;
    SongTagValues tags_;  // of the song tagsOf_
};
