#include "player/core/MediaPlayer.h"

#include "player/core/MpvLibrary.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace {

double PropertyDouble(const MpvLibrary& api, mpv_handle* mpv, const char* name, double fallback) {
    double value = 0;
    return api.get_property(mpv, name, MPV_FORMAT_DOUBLE, &value) >= 0 ? value : fallback;
}

bool PropertyFlag(const MpvLibrary& api, mpv_handle* mpv, const char* name) {
    int flag = 0;
    return api.get_property(mpv, name, MPV_FORMAT_FLAG, &flag) >= 0 && flag != 0;
}

int64_t EntryIdOf(const mpv_node& result) {
    if (result.format != MPV_FORMAT_NODE_MAP) return -1;
    for (int i = 0; i < result.u.list->num; ++i)
        if (std::string(result.u.list->keys[i]) == "playlist_entry_id" &&
            result.u.list->values[i].format == MPV_FORMAT_INT64)
            return result.u.list->values[i].u.int64;
    return -1;
}

// The absolute path of a local regular file, which mpv cannot take for a URL or a special
// source ("http://", "edl://", "av://"); nothing for any other name.
std::optional<std::string> LocalRegularFile(const std::string& name) {
    std::error_code error;
    if (name.empty() || !std::filesystem::is_regular_file(name, error)) return std::nullopt;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    if (error) return std::nullopt;
    return absolute.string();
}

}  // namespace

TMediaPlayer::TMediaPlayer() = default;

TMediaPlayer::~TMediaPlayer() {
    if (mpv_) api_->terminate_destroy(mpv_);
}

void TMediaPlayer::SetAudioOutput(const std::string& ao) {
    ao_ = ao;
    if (mpv_) api_->set_property_string(mpv_, "ao", ao_.c_str());
}

bool TMediaPlayer::EnsureCore() {
    if (mpv_) return true;
    api_ = LoadMpvLibrary();
    libraryMissing_ = !api_;
    if (!api_) return false;
    // libmpv parses numbers with the C locale and refuses to start under any other.
    std::setlocale(LC_NUMERIC, "C");
    mpv_ = api_->create();
    if (!mpv_) throw std::runtime_error("mpv_create failed");
    const std::pair<const char*, const char*> options[] = {
        {"config", "no"},
        {"terminal", "no"},
        {"video", "no"},
        {"audio-display", "no"},
        {"input-default-bindings", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"osc", "no"},
        {"idle", "yes"},
        {"keep-open", "yes"},
        {"pause", "yes"},
        // Without a sound device a song still runs its course (silently) instead of standing still.
        {"audio-fallback-to-null", "yes"},
        // Only the local file given: a song that is really a playlist, an EDL, a cue sheet or a
        // list of segments is not followed to the network or to other files. libavformat alone
        // reads the file (mpv's own playlist, EDL and cue readers never see it), and it may open
        // nothing besides it.
        {"demuxer", "lavf"},
        {"demuxer-lavf-o", "protocol_whitelist=[file]"},
        {"access-references", "no"},
        {"load-unsafe-playlists", "no"},
        {"ordered-chapters", "no"},
        {"autoload-files", "no"},
    };
    for (auto [name, value] : options) api_->set_option_string(mpv_, name, value);
    if (!ao_.empty()) api_->set_option_string(mpv_, "ao", ao_.c_str());
    if (api_->initialize(mpv_) < 0) {
        api_->terminate_destroy(mpv_);
        mpv_ = nullptr;
        throw std::runtime_error("mpv_initialize failed");
    }
    return true;
}

void TMediaPlayer::DrainEvents() {
    while (api_->wait_event(mpv_, 0)->event_id != MPV_EVENT_NONE) {}
}

bool TMediaPlayer::Open() {
    if (!EnsureCore()) return false;
    const std::optional<std::string> path = LocalRegularFile(FileName);
    DrainEvents();
    open_ = false;
    stopped_ = true;
    length_ = 0;
    SetPause(true);

    if (!path) return Unload();
    const char* cmd[] = {"loadfile", path->c_str(), "replace", nullptr};
    mpv_node result{};
    if (api_->command_ret(mpv_, cmd, &result) < 0) return Unload();
    const int64_t entry = EntryIdOf(result);
    api_->free_node_contents(&result);

    // Replacing a file ends the old entry too: only the events of our entry count.
    bool started = false, loaded = false;
    const auto deadline = std::chrono::steady_clock::now() + openTimeout_;
    while (!loaded) {
        const auto left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        mpv_event* ev = api_->wait_event(mpv_, left);
        if (ev->event_id == MPV_EVENT_START_FILE) {
            started = static_cast<mpv_event_start_file*>(ev->data)->playlist_entry_id == entry;
        } else if (ev->event_id == MPV_EVENT_FILE_LOADED && started) {
            loaded = true;
        } else if (ev->event_id == MPV_EVENT_END_FILE &&
                   static_cast<mpv_event_end_file*>(ev->data)->playlist_entry_id == entry) {
            break;  // an error, or a "file" that was a playlist of other sources
        } else if (ev->event_id == MPV_EVENT_SHUTDOWN) {
            break;
        }
    }
    if (!loaded || !HasAudioTrack()) return Unload();
    length_ = std::llround(PropertyDouble(*api_, mpv_, "duration", 0) * 1000);
    open_ = true;
    return true;
}

bool TMediaPlayer::Unload() {
    const char* stop[] = {"stop", nullptr};
    api_->command(mpv_, stop);
    return false;
}

bool TMediaPlayer::HasAudioTrack() {
    int64_t count = 0;
    api_->get_property(mpv_, "track-list/count", MPV_FORMAT_INT64, &count);
    for (int64_t i = 0; i < count; ++i) {
        const std::string name = "track-list/" + std::to_string(i) + "/type";
        char* type = api_->get_property_string(mpv_, name.c_str());
        const bool audio = type && std::string(type) == "audio";
        api_->free(type);
        if (audio) return true;
    }
    return false;
}

void TMediaPlayer::SetPause(bool pause) {
    int flag = pause ? 1 : 0;
    api_->set_property(mpv_, "pause", MPV_FORMAT_FLAG, &flag);
}

void TMediaPlayer::Play() {
    if (!open_) return;
    stopped_ = false;
    SetPause(false);
}

void TMediaPlayer::Pause() {
    if (!open_ || stopped_) return;
    SetPause(true);
}

void TMediaPlayer::Stop() {
    if (!open_) return;
    stopped_ = true;
    SetPause(true);
}

void TMediaPlayer::Seek(int64_t ms) {
    if (!open_) return;
    const std::string target = std::to_string(double(std::clamp<int64_t>(ms, 0, length_)) / 1000.0);
    const char* cmd[] = {"seek", target.c_str(), "absolute+exact", nullptr};
    DrainEvents();
    if (api_->command(mpv_, cmd) < 0) return;
    // Synchronous like the rest: the position reads the new place once the seek has landed.
    const auto deadline = std::chrono::steady_clock::now() + openTimeout_;
    for (;;) {
        const auto left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return;
        const mpv_event_id id = api_->wait_event(mpv_, left)->event_id;
        if (id == MPV_EVENT_PLAYBACK_RESTART || id == MPV_EVENT_END_FILE || id == MPV_EVENT_SHUTDOWN) return;
    }
}

bool TMediaPlayer::ReachedEnd() {
    return open_ && PropertyFlag(*api_, mpv_, "eof-reached");
}

TPlayerMode TMediaPlayer::Mode() {
    if (!open_) return TPlayerMode::Stopped;
    DrainEvents();
    if (stopped_ || ReachedEnd()) return TPlayerMode::Stopped;
    return PropertyFlag(*api_, mpv_, "pause") ? TPlayerMode::Paused : TPlayerMode::Playing;
}

int64_t TMediaPlayer::Position() {
    if (!open_) return 0;
    if (ReachedEnd()) return length_;
    const int64_t pos = std::llround(PropertyDouble(*api_, mpv_, "time-pos", 0) * 1000);
    return std::clamp<int64_t>(pos, 0, length_);
}
