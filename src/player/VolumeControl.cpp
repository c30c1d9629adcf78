/*
 * Binds the slider and the mute button to the WaveOut line. Slider changes write the volume, and a
 * click sets mute from the button's checked state and swaps its icon and tooltip. Any status that
 * has a message is shown in a dialog.
 */
#include "player/VolumeControl.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QSignalBlocker>

#include "widgets/Dialogs.h"

namespace {
constexpr int kSoundOnImage = 12;
constexpr int kMutedImage = 13;
}  // namespace

TVolumeControl::TVolumeControl(QAbstractSlider* tbar1, QAbstractButton* btn_sd, std::function<QIcon(int)> imageOf,
                               QWidget* dialogParent, QObject* parent)
    : QObject(parent), tbar1_(tbar1), btn_sd_(btn_sd), imageOf_(std::move(imageOf)), dialogParent_(dialogParent) {
    tbar1_->setRange(0, 65535);
    tbar1_->setToolTip(QStringLiteral("移动滑块调节音量"));
    btn_sd_->setCheckable(true);
    btn_sd_->setChecked(false);
    if (imageOf_) btn_sd_->setIcon(imageOf_(kSoundOnImage));
    connect(tbar1_, &QAbstractSlider::valueChanged, this, &TVolumeControl::tbar1Change);
    connect(btn_sd_, &QAbstractButton::clicked, this, &TVolumeControl::btn_sdClick);
}

int TVolumeControl::ReadLineVolume() {
    MixerStatus status;
    const uint16_t volume = GetLineVolume(MixerLine::WaveOut, &status);
    {
        // Without the blocker, setValue would emit valueChanged, call tbar1Change and write the
        // value just read back to the mixer.
        QSignalBlocker quiet(tbar1_);
        tbar1_->setValue(volume);
    }
    Report(status);
    return volume;
}

void TVolumeControl::tbar1Change(int position) {
    // Each slider step makes its own mixer call, which can hold the GUI thread for up to the 800
    // ms deadline.
    Report(SetLineVolume(MixerLine::WaveOut, static_cast<uint16_t>(position)));
}

void TVolumeControl::btn_sdClick() {
    // The click has already toggled the checked state, so checked means the user has just muted
    // the line.
    const bool muted = btn_sd_->isChecked();
    const MixerStatus status = SetLineMute(MixerLine::WaveOut, muted);
    if (imageOf_) btn_sd_->setIcon(imageOf_(muted ? kMutedImage : kSoundOnImage));
    btn_sd_->setToolTip(muted ? QStringLiteral("声音") : QStringLiteral("静音"));
    Report(status);
}

void TVolumeControl::Report(MixerStatus status) {
    const char* text = MixerStatusText(status);
    if (*text) Dialogs::ShowMessage(dialogParent_, QString::fromLatin1(text));
}
