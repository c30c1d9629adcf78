// The player opens only the local file it is given: a song file that is really a playlist, an EDL,
// a cue sheet, an ffconcat or HLS list makes no request to the server it names and opens no other
// local file, and a name that is not a local regular file is refused outright.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "player/core/MediaPlayer.h"
#include "player_fixture.h"
#include "support/FileOpenWatch.h"
#include "support/FixtureHttpServer.h"
#include "support/TempFolder.h"

namespace {

// A list-like format under an audio file name; body builds the file's text around the target path
// or URL.
struct Disguise {
    const char* name;
    const char* songName;
    std::string (*body)(const std::string& target);
};

// Each body names the target as its only entry, so playing the file would have to reach that
// target.
const Disguise kDisguises[] = {
    {"m3u", "list.mp3", [](const std::string& t) { return "#EXTM3U\n#EXTINF:2,tone\n" + t + "\n"; }},
    {"pls", "list.wma",
     [](const std::string& t) { return "[playlist]\nFile1=" + t + "\nLength1=2\nNumberOfEntries=1\nVersion=2\n"; }},
    {"edl", "cut.mp3", [](const std::string& t) { return "# mpv EDL v0\n" + t + ",0,2\n"; }},
    {"cue", "album.rm",
     [](const std::string& t) { return "FILE \"" + t + "\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"; }},
    {"ffconcat", "joined.mp3", [](const std::string& t) { return "ffconcat version 1.0\nfile '" + t + "'\n"; }},
    {"hls", "stream.mp3",
     [](const std::string& t) {
         return "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:2.0,\n" + t +
                "\n#EXT-X-ENDLIST\n";
     }},
};

// The made MP3 is shared by the suite through a static pointer, created in SetUpTestSuite and
// deleted in TearDownTestSuite; each test gets its own server and folder.
class PlayerLocalOnly : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        songs_ = new TempFolder;
        ASSERT_TRUE(MakeSong(songs_->File("other.mp3"), 2, Mp3Codec()));
    }
    static void TearDownTestSuite() {
        delete songs_;
        songs_ = nullptr;
    }

    // Opens the file, then gives the player time to follow anything it might follow.
    static bool OpenAndLinger(const std::string& path) {
        TMediaPlayer player;
        player.SetAudioOutput("null");
        player.SetOpenTimeout(std::chrono::milliseconds(5000));
        player.FileName = path;
        const bool opened = player.Open();
        if (opened) player.Play();
        // The pause runs even after a failed open, so a late request or file open still happens
        // before the checks.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        return opened;
    }

    static TempFolder* songs_;
    FixtureHttpServer server_;
    TempFolder folder_;
};

TempFolder* PlayerLocalOnly::songs_ = nullptr;

// Requests add up across the loop, so the count is compared before and after each format.
TEST_F(PlayerLocalOnly, DisguisedListNamingTheNetworkMakesNoRequest) {
    server_.Route("/tone.mp3", FixtureResponse::Text(TempFolder::Read(songs_->File("other.mp3")), "audio/mpeg"));
    for (const Disguise& d : kDisguises) {
        SCOPED_TRACE(d.name);
        const size_t before = server_.Requests().size();
        const std::string path = folder_.Write(d.songName, d.body(server_.Url("/tone.mp3")));
        EXPECT_FALSE(OpenAndLinger(path));
        EXPECT_EQ(server_.Requests().size(), before);
    }
}

TEST_F(PlayerLocalOnly, DisguisedListNamingAnotherLocalFileLeavesItUnopened) {
    const std::string other = songs_->File("other.mp3");
    for (const Disguise& d : kDisguises) {
        for (const std::string& target : {other, std::string("file://") + other}) {
            SCOPED_TRACE(std::string(d.name) + " -> " + target);
            const FileOpenWatch watch({other});
            const std::string path = folder_.Write(d.songName, d.body(target));
            EXPECT_FALSE(OpenAndLinger(path));
            EXPECT_FALSE(watch.Opened());
        }
    }
}

// mkfifo makes a name that exists but is no regular file. URLs, protocol prefixes, a folder and
// the FIFO must all fail, and the server, which does serve the tone, must get no request.
TEST_F(PlayerLocalOnly, ANameThatIsNoLocalRegularFileIsRefused) {
    server_.Route("/tone.mp3", FixtureResponse::Text(TempFolder::Read(songs_->File("other.mp3")), "audio/mpeg"));
    const std::string fifo = folder_.File("pipe.mp3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string names[] = {
        server_.Url("/tone.mp3"), "edl://" + songs_->File("other.mp3"), "av://lavfi:sine", folder_.Path(), fifo,
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(OpenAndLinger(name));
        EXPECT_TRUE(server_.Requests().empty());
    }
}

}  // namespace
