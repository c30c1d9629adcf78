/*
 * Reads and writes a mixer line's playback volume and mute by running each ALSA query on a
 * detached helper thread and waiting at most kDeadline for its result. Each query opens its own
 * Mixer, finds the line's element by name and maps between the element's own range and 0..65535.
 * g_pending counts helper threads not yet finished; while one is outstanding, new calls return
 * GaveUp without starting another.
 */
#include "player/Volume.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

namespace {

constexpr auto kDeadline = std::chrono::milliseconds(800);
constexpr double kFullScale = 65535.0;

struct Outcome {
    // A default Outcome means "gave up" with full volume, so each bare `return {}` below reports
    // GaveUp.
    MixerStatus status = MixerStatus::GaveUp;
    uint16_t volume = 65535;
};

// ALSA prints its own complaints (no card, no server) to stderr; the routines say what matters.
void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// Calls that have not come back yet. While one hangs in a stopped sound server, ALSA may hold its
// configuration lock, so a new call would hang too: give up at once instead.
std::atomic<int> g_pending{0};

struct Handoff {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    Outcome outcome;
};

Outcome RunWithDeadline(std::function<Outcome()> work) {
    static std::once_flag silenced;
    std::call_once(silenced, [] { snd_lib_error_set_handler(&SilentAlsaErrors); });
    if (g_pending.load() > 0) return {};

    // The handoff is shared with the thread, so a call that outlives the wait still writes into
    // live memory after the caller has returned.
    auto handoff = std::make_shared<Handoff>();
    ++g_pending;
    try {
        std::thread([handoff, work = std::move(work)] {
            Outcome result = work();
            std::lock_guard guard(handoff->lock);
            handoff->outcome = result;
            handoff->finished = true;
            // The counter drops only when the call has really come back, however long after the
            // deadline that is.
            --g_pending;
            handoff->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {  // no thread to be had
        --g_pending;
        return {};
    }
    std::unique_lock guard(handoff->lock);
    // The predicate covers spurious wakeups and a thread that finished before the wait began. On
    // timeout, GaveUp is returned and the thread is left running.
    if (!handoff->done.wait_for(guard, kDeadline, [&] { return handoff->finished; })) return {};
    return handoff->outcome;
}

// The default device's simple mixer, closed when it goes.
class Mixer {
public:
    Mixer() {
        // A failed open clears the handle, so the destructor does not close it.
        if (snd_mixer_open(&handle_, 0) < 0) {
            handle_ = nullptr;
            return;
        }
        // ready_ holds only when attach, register and load all succeed. Otherwise Element finds
        // nothing and callers report GaveUp, while the open handle is still closed on destruction.
        ready_ = snd_mixer_attach(handle_, "default") >= 0 &&
                 snd_mixer_selem_register(handle_, nullptr, nullptr) >= 0 && snd_mixer_load(handle_) >= 0;
    }
    ~Mixer() {
        if (handle_) snd_mixer_close(handle_);
    }
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // The element that stands for the line: the first of its names the card has.
    snd_mixer_elem_t* Element(MixerLine line) const {
        if (!ready_) return nullptr;
        for (const char* name : NamesOf(line)) {
            snd_mixer_selem_id_t* id;
            snd_mixer_selem_id_alloca(&id);
            snd_mixer_selem_id_set_name(id, name);
            if (snd_mixer_elem_t* e = snd_mixer_find_selem(handle_, id)) return e;
        }
        return nullptr;
    }

private:
    // Through PulseAudio the only playback element is "Master"; a card of its own may have "PCM".
    static std::span<const char* const> NamesOf(MixerLine line) {
        static constexpr const char* speakers[] = {"Master"};
        static constexpr const char* microphone[] = {"Mic", "Capture"};
        static constexpr const char* wave[] = {"PCM", "Master"};
        static constexpr const char* synthesizer[] = {"Synth"};
        switch (line) {
            case MixerLine::Speakers:
                return speakers;
            case MixerLine::Microphone:
                return microphone;
            case MixerLine::WaveOut:
                return wave;
            case MixerLine::Synthesizer:
                return synthesizer;
        }
        // Not reached for the four named lines; any other value gets an empty list, so Element
        // finds nothing.
        return {};
    }

    snd_mixer_t* handle_ = nullptr;
    bool ready_ = false;
};

Outcome ReadVolume(MixerLine line) {
    Mixer mixer;
    snd_mixer_elem_t* e = mixer.Element(line);
    if (!e) return {};
    // Status-only results keep the default volume of 65535.
    if (!snd_mixer_selem_has_playback_volume(e)) return {MixerStatus::GetLineInfoError};
    long min = 0, max = 0, value = 0;
    if (snd_mixer_selem_get_playback_volume_range(e, &min, &max) < 0 || max <= min ||
        snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0)
        return {MixerStatus::GetControlDetailsError};
    // Only the front-left channel is read, and max<=min is rejected above so this cannot divide by
    // zero. For example, on a range of 0..87, a value of 43 gives round(43*65535/87) = 32391.
    const double scaled = std::round(double(value - min) * kFullScale / double(max - min));
    return {MixerStatus::Ok, static_cast<uint16_t>(std::clamp(scaled, 0.0, kFullScale))};
}

Outcome WriteVolume(MixerLine line, uint16_t volume) {
    Mixer mixer;
    snd_mixer_elem_t* e = mixer.Element(line);
    if (!e) return {};
    if (!snd_mixer_selem_has_playback_volume(e)) return {MixerStatus::GetLineInfoError};
    long min = 0, max = 0;
    if (snd_mixer_selem_get_playback_volume_range(e, &min, &max) < 0) return {MixerStatus::SetControlDetailsError};
    // This is the inverse of the read scaling, applied to all channels. For example, 32768 on
    // 0..87 gives 0 + lround(43.50) = 44.
    const long value = min + std::lround(double(volume) * double(max - min) / kFullScale);
    if (snd_mixer_selem_set_playback_volume_all(e, value) < 0) return {MixerStatus::SetControlDetailsError};
    return {MixerStatus::Ok};
}

Outcome WriteMute(MixerLine line, bool mute) {
    Mixer mixer;
    snd_mixer_elem_t* e = mixer.Element(line);
    if (!e) return {};
    if (!snd_mixer_selem_has_playback_switch(e)) return {MixerStatus::GetLineInfoError};
    // The switch is "sound on": muting turns it off.
    if (snd_mixer_selem_set_playback_switch_all(e, mute ? 0 : 1) < 0) return {MixerStatus::SetControlDetailsError};
    return {MixerStatus::Ok};
}

}  // namespace

const char* MixerStatusText(MixerStatus status) {
    switch (status) {
        case MixerStatus::GetLineInfoError:
            return "GetLineInfo Error";
        case MixerStatus::GetControlDetailsError:
            return "GetControlDetails Error";
        case MixerStatus::SetControlDetailsError:
            return "SetControlDetails Error";
        case MixerStatus::Ok:
        case MixerStatus::GaveUp:
            break;
    }
    return "";
}

uint16_t GetLineVolume(MixerLine line, MixerStatus* status) {
    // The lambda captures the line by value, so the detached thread holds no reference into the
    // caller's frame.
    Outcome o = RunWithDeadline([line] { return ReadVolume(line); });
    if (status) *status = o.status;
    return o.status == MixerStatus::Ok ? o.volume : 65535;
}

MixerStatus SetLineVolume(MixerLine line, uint16_t volume) {
    return RunWithDeadline([line, volume] { return WriteVolume(line, volume); }).status;
}

MixerStatus SetLineMute(MixerLine line, bool mute) {
    return RunWithDeadline([line, mute] { return WriteMute(line, mute); }).status;
}
