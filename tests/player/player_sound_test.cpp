// A song plays through the desktop's sound server when the program leaves the choice of output to
// libmpv: a stream of the player reaches a private PulseAudio server while the song runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "player/core/MediaPlayer.h"
#include "player_fixture.h"
#include "support/PulseServer.h"
#include "support/TempFolder.h"

namespace {

TEST(PlayerSound, DefaultOutputReachesTheSoundServer) {
    PulseServer server;
    if (!server.Running()) GTEST_SKIP() << "pulseaudio cannot start here: " << server.Failure();
    ::setenv("PULSE_SERVER", server.Address().c_str(), 1);
    TempFolder folder;
    ASSERT_TRUE(MakeSong(folder.File("tone.mp3"), 3, Mp3Codec()));

    TMediaPlayer player;
    player.FileName = folder.File("tone.mp3");
    ASSERT_TRUE(player.Open());
    player.Play();
    bool streaming = false;
    for (int i = 0; i < 40 && !streaming; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        streaming = !server.Pactl("list short sink-inputs").empty();
    }
    EXPECT_TRUE(streaming);  // with no usable output the song ran silently through the null one
}

}  // namespace
