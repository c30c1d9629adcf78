/*
 * Implements the two MPRIS adaptors as forwarders. Constant properties return fixed values, and
 * each slot or property write goes straight to the MprisBridge, which is both their QObject parent
 * and the holder of the playback state. Player values are read through Value, which looks the name
 * up in a property map the bridge builds afresh on each read.
 */
#include "desktop/core/MprisAdaptors.h"

#include <QDBusError>

#include "desktop/core/MprisBridge.h"

// Making the bridge the adaptor's parent is what attaches the interface to the object the bridge
// exports with ExportAdaptors.
MprisRootAdaptor::MprisRootAdaptor(MprisBridge* bridge) : QDBusAbstractAdaptor(bridge), bridge_(bridge) {}

QString MprisRootAdaptor::Identity() const {
    return QStringLiteral("Vorlo音乐批量下载");
}

QString MprisRootAdaptor::DesktopEntry() const {
    return QStringLiteral("vorlo");
}

QStringList MprisRootAdaptor::SupportedUriSchemes() const {
    return {QStringLiteral("file")};
}

QStringList MprisRootAdaptor::SupportedMimeTypes() const {
    // The play list's song types: MP3, RM, WMA and Flash.
    return {QStringLiteral("audio/mpeg"), QStringLiteral("application/vnd.rn-realmedia"),
            QStringLiteral("audio/x-ms-wma"), QStringLiteral("application/x-shockwave-flash")};
}

void MprisRootAdaptor::Raise() {
    bridge_->RequestRaise();
}

void MprisRootAdaptor::Quit() {
    bridge_->RequestQuit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisBridge* bridge) : QDBusAbstractAdaptor(bridge), bridge_(bridge) {}

// A name missing from the map gives an invalid QVariant, which the inline getters turn into an
// empty string, false or 0.
QVariant MprisPlayerAdaptor::Value(const char* name) const {
    return bridge_->PlayerProperties().value(QLatin1String(name));
}

void MprisPlayerAdaptor::SetLoopStatus(const QString& status) {
    bridge_->SetLoopStatus(status);
}

void MprisPlayerAdaptor::SetShuffle(bool on) {
    bridge_->SetShuffle(on);
}

void MprisPlayerAdaptor::SetVolume(double volume) {
    bridge_->RequestVolume(volume);
}

qlonglong MprisPlayerAdaptor::Position() const {
    return bridge_->PositionUs();
}

void MprisPlayerAdaptor::Next() {
    bridge_->Next();
}

void MprisPlayerAdaptor::Previous() {
    bridge_->Previous();
}

void MprisPlayerAdaptor::Pause() {
    bridge_->Pause();
}

void MprisPlayerAdaptor::PlayPause() {
    bridge_->PlayPause();
}

void MprisPlayerAdaptor::Stop() {
    bridge_->Stop();
}

void MprisPlayerAdaptor::Play() {
    bridge_->Play();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset) {
    bridge_->Seek(Offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    bridge_->SetPosition(TrackId, Position);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri) {
    // An empty refusal means the file was accepted. The error reply goes out only while a bus call
    // is being handled, so a direct call just drops the refusal.
    const QString refusal = bridge_->OpenUri(Uri);
    // The bus gives a call's context to the object that carries the adaptors.
    if (!refusal.isEmpty() && bridge_->calledFromDBus()) bridge_->sendErrorReply(QDBusError::InvalidArgs, refusal);
}
