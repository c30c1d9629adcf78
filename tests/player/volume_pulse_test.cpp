// The volume routines and the tool bar controls against a real PulseAudio server with a null sink,
// reached through ALSA's default device.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSlider>
#include <QToolButton>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <thread>

#include "player/Volume.h"
#include "player/VolumeControl.h"
#include "support/PulseServer.h"
#include "widgets/Dialogs.h"

namespace {

// Gives the first number after "front-left:" in the pactl output, which is in PulseAudio's units
// where 65536 is full volume, or -1 when the pattern is not found.
int SinkVolume(const PulseServer& server) {
    std::smatch m;
    const std::string out = server.Pactl("get-sink-volume ci_null");
    static const std::regex first(R"(front-left:\s*(\d+))");
    return std::regex_search(out, m, first) ? std::stoi(m[1]) : -1;
}

// Gives pactl's raw text; the tests only look for "yes" or "no" in it.
std::string SinkMute(const PulseServer& server) {
    return server.Pactl("get-sink-mute ci_null");
}

class VolumeAgainstPulse : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One server and one QApplication serve every test of the suite and are deleted in
        // TearDownTestSuite.
        server_ = new PulseServer;
        // ALSA decides once per process whether the default device goes through PulseAudio.
        if (server_->Running()) ::setenv("PULSE_SERVER", server_->Address().c_str(), 1);
        // These are static because QApplication keeps referring to argc and argv for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "volume_pulse_test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app_;
        delete server_;
    }
    void SetUp() override {
        // Each test is skipped when the server could not start, so none of them runs against a
        // missing server.
        if (!server_->Running()) GTEST_SKIP() << "pulseaudio cannot start here: " << server_->Failure();
        Dialogs::SetResponder([this](const Dialogs::Request& r) {
            messages_.push_back(r.text.toStdString());
            return Dialogs::Answer{true, {}, {}, {}};
        });
    }
    void TearDown() override { Dialogs::SetResponder({}); }

    static PulseServer* server_;
    static QApplication* app_;
    std::vector<std::string> messages_;
};
PulseServer* VolumeAgainstPulse::server_ = nullptr;
QApplication* VolumeAgainstPulse::app_ = nullptr;

TEST_F(VolumeAgainstPulse, RoutinesSetAndReadTheSinkVolumeAndMute) {
    ASSERT_EQ(SetLineVolume(MixerLine::WaveOut, 32768), MixerStatus::Ok);
    // A tolerance of 2 allows for rounding between the routines' 0 to 65535 scale and the sink's 0
    // to 65536 scale.
    EXPECT_NEAR(SinkVolume(*server_), 32768, 2);
    MixerStatus status;
    EXPECT_NEAR(GetLineVolume(MixerLine::WaveOut, &status), 32768, 2);
    EXPECT_EQ(status, MixerStatus::Ok);

    ASSERT_EQ(SetLineMute(MixerLine::WaveOut, true), MixerStatus::Ok);
    EXPECT_NE(SinkMute(*server_).find("yes"), std::string::npos);
    // The volume moves while the line stays muted.
    ASSERT_EQ(SetLineVolume(MixerLine::WaveOut, 65535), MixerStatus::Ok);
    // The full 65535 maps to 65536, the sink's full volume.
    EXPECT_NEAR(SinkVolume(*server_), 65536, 2);
    EXPECT_NE(SinkMute(*server_).find("yes"), std::string::npos);
    ASSERT_EQ(SetLineMute(MixerLine::WaveOut, false), MixerStatus::Ok);
    EXPECT_NE(SinkMute(*server_).find("no"), std::string::npos);
}

TEST_F(VolumeAgainstPulse, SliderAndMuteButton) {
    ASSERT_EQ(SetLineVolume(MixerLine::WaveOut, 20000), MixerStatus::Ok);
    QSlider tbar1(Qt::Horizontal);
    QToolButton btn_sd;
    std::vector<int> images;
    TVolumeControl control(
        &tbar1, &btn_sd,
        [&](int i) {
            images.push_back(i);
            return QIcon();
        },
        nullptr);

    tbar1.setValue(control.ReadLineVolume());  // as the window's creation does
    EXPECT_NEAR(tbar1.value(), 20000, 2);
    // 20000 * 65536 / 65535 is 20000.3, which is 20000 in integer arithmetic, so the sink still
    // holds the value set before the control was built.
    EXPECT_NEAR(SinkVolume(*server_), 20000 * 65536 / 65535, 2);  // reading wrote nothing back

    tbar1.setValue(0);  // silent, but not muted
    // A slider at 0 sets the volume to exactly 0 and leaves the mute flag off.
    EXPECT_EQ(SinkVolume(*server_), 0);
    EXPECT_NE(SinkMute(*server_).find("no"), std::string::npos);
    tbar1.setValue(49152);
    EXPECT_NEAR(SinkVolume(*server_), 49152, 2);

    btn_sd.click();
    EXPECT_TRUE(btn_sd.isChecked());
    EXPECT_NE(SinkMute(*server_).find("yes"), std::string::npos);
    // The tooltip and the image index taken from the callback alternate with the mute state: 13
    // and the first text while muted, 12 and the second once sound is back.
    EXPECT_EQ(btn_sd.toolTip(), QStringLiteral("声音"));
    EXPECT_EQ(images.back(), 13);
    btn_sd.click();
    EXPECT_NE(SinkMute(*server_).find("no"), std::string::npos);
    EXPECT_EQ(btn_sd.toolTip(), QStringLiteral("静音"));
    EXPECT_EQ(images.back(), 12);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(VolumeAgainstPulse, StoppedServerDoesNotHoldTheCaller) {
    using Clock = std::chrono::steady_clock;
    // SIGSTOP freezes the server, so requests get no reply until SIGCONT.
    ASSERT_EQ(::kill(server_->Pid(), SIGSTOP), 0);
    const auto start = Clock::now();
    MixerStatus status;
    EXPECT_EQ(GetLineVolume(MixerLine::WaveOut, &status), 65535);
    EXPECT_EQ(status, MixerStatus::GaveUp);
    EXPECT_EQ(SetLineVolume(MixerLine::WaveOut, 100), MixerStatus::GaveUp);
    EXPECT_EQ(SetLineMute(MixerLine::WaveOut, true), MixerStatus::GaveUp);
    const auto spent = Clock::now() - start;
    ::kill(server_->Pid(), SIGCONT);
    // The first call waits for its deadline, the others give up at once; generous for a loaded machine.
    EXPECT_LT(spent, std::chrono::seconds(4));

    // Once the server runs again, the abandoned call ends and the routines work again.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // The volume is retried for up to 20 seconds, because the abandoned call has to finish before
    // the routines answer Ok again.
    while (SetLineVolume(MixerLine::WaveOut, 30000) != MixerStatus::Ok && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // 30000 * 65536 / 65535 truncates to 30000.
    EXPECT_NEAR(SinkVolume(*server_), 30000 * 65536 / 65535, 2);
}

}  // namespace
