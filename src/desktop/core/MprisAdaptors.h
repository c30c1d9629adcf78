#pragma once
// The two MPRIS interfaces on the bus, each a thin face of MprisBridge (their parent): the root
// interface org.mpris.MediaPlayer2 (who the program is, raise and quit) and the player interface
// org.mpris.MediaPlayer2.Player (transport, position, loop, shuffle, volume, the current song).
#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class MprisBridge;

class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    explicit MprisRootAdaptor(MprisBridge* bridge);

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const;
    QString DesktopEntry() const;  // the installed desktop file's name without ".desktop"
    QStringList SupportedUriSchemes() const;
    QStringList SupportedMimeTypes() const;

public slots:
    void Raise();
    // Asks the exit question as the 退出 command does; the program may stay.
    void Quit();

private:
    MprisBridge* bridge_;
};

class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(QString LoopStatus READ LoopStatus WRITE SetLoopStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(bool Shuffle READ Shuffle WRITE SetShuffle)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ MinimumRate)
    Q_PROPERTY(double MaximumRate READ MaximumRate)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)
public:
    explicit MprisPlayerAdaptor(MprisBridge* bridge);

    QString PlaybackStatus() const { return Value("PlaybackStatus").toString(); }
    QString LoopStatus() const { return Value("LoopStatus").toString(); }
    void SetLoopStatus(const QString& status);
    double Rate() const { return 1.0; }
    void SetRate(double) {}  // one speed only
    bool Shuffle() const { return Value("Shuffle").toBool(); }
    void SetShuffle(bool on);
    QVariantMap Metadata() const { return Value("Metadata").toMap(); }
    double Volume() const { return Value("Volume").toDouble(); }
    void SetVolume(double volume);
    qlonglong Position() const;
    double MinimumRate() const { return 1.0; }
    double MaximumRate() const { return 1.0; }
    bool CanGoNext() const { return Value("CanGoNext").toBool(); }
    bool CanGoPrevious() const { return Value("CanGoPrevious").toBool(); }
    bool CanPlay() const { return Value("CanPlay").toBool(); }
    bool CanPause() const { return Value("CanPause").toBool(); }
    bool CanSeek() const { return Value("CanSeek").toBool(); }
    bool CanControl() const { return true; }

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    // Local files only: any other address is refused with an InvalidArgs error.
    void OpenUri(const QString& Uri);

signals:
    void Seeked(qlonglong Position);

private:
    QVariant Value(const char* name) const;

    MprisBridge* bridge_;
};
