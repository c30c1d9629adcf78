// The volume routines and controls where there is neither a sound card nor a sound server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSlider>
#include <QToolButton>

#include <chrono>
#include <cstdlib>

#include "player/Volume.h"
#include "player/VolumeControl.h"
#include "support/TempFolder.h"
#include "widgets/Dialogs.h"

namespace {

TEST(VolumeWithoutSound, RoutinesGiveUpSilentlyAndQuickly) {
    // PULSE_SERVER names a socket inside an empty temporary folder, so no server can ever answer
    // there.
    TempFolder nowhere;
    ::setenv("PULSE_SERVER", ("unix:" + nowhere.File("no-server")).c_str(), 1);
    int argc = 1;
    char name[] = "volume_noserver_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    std::vector<std::string> messages;
    // Every dialog the code raises is recorded and answered at once; the test expects none at the
    // end.
    Dialogs::SetResponder([&](const Dialogs::Request& r) {
        messages.push_back(r.text.toStdString());
        return Dialogs::Answer{true, {}, {}, {}};
    });

    const auto start = std::chrono::steady_clock::now();
    MixerStatus status;
    // When no server answers, the read gives the full 65535 and reports GaveUp.
    EXPECT_EQ(GetLineVolume(MixerLine::WaveOut, &status), 65535);
    EXPECT_EQ(status, MixerStatus::GaveUp);
    EXPECT_EQ(SetLineVolume(MixerLine::WaveOut, 1000), MixerStatus::GaveUp);
    EXPECT_EQ(SetLineMute(MixerLine::WaveOut, true), MixerStatus::GaveUp);

    QSlider tbar1(Qt::Horizontal);
    QToolButton btn_sd;
    TVolumeControl control(&tbar1, &btn_sd, nullptr, nullptr);
    tbar1.setValue(control.ReadLineVolume());  // as the window's creation does
    EXPECT_EQ(tbar1.value(), 65535);
    tbar1.setValue(123);
    btn_sd.click();
    // The failed mute neither unchecks the button nor resets the slider.
    EXPECT_TRUE(btn_sd.isChecked());  // the button keeps what the user gave it
    EXPECT_EQ(tbar1.value(), 123);
    EXPECT_TRUE(messages.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The responder is cleared so no later code calls into the captured local vector.
    Dialogs::SetResponder({});
}

}  // namespace
