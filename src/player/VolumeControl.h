#pragma once
// The volume slider and the mute button of the play tool bar, acting on the wave-output line.
#include <QObject>
#include <QIcon>
#include <functional>

#include "player/Volume.h"

class QAbstractButton;
class QAbstractSlider;
class QWidget;

class TVolumeControl : public QObject {
    Q_OBJECT
public:
    // `imageOf` gives the tool bar picture of an index (12 sound on, 13 muted). The slider runs from
    // 0 to 65535; its changes and the button's clicks are connected here.
    TVolumeControl(QAbstractSlider* tbar1, QAbstractButton* btn_sd, std::function<QIcon(int)> imageOf,
                   QWidget* dialogParent, QObject* parent = nullptr);

    // Window creation: the slider shows the line's volume, without writing it back; the volume is
    // also returned.
    int ReadLineVolume();
    void tbar1Change(int position);
    void btn_sdClick();

private:
    void Report(MixerStatus status);

    QAbstractSlider* tbar1_;
    QAbstractButton* btn_sd_;
    std::function<QIcon(int)> imageOf_;
    QWidget* dialogParent_;
};
