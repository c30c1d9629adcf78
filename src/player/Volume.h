#pragma once
// The system-wide output volume and mute (funVolume), over the ALSA simple mixer of the default
// device. Every call opens and closes the mixer afresh and returns within about a second whatever
// the sound server does: a call that hangs is abandoned on its helper thread, and while it still
// hangs the next calls give up at once.
#include <cstdint>

enum class MixerLine : uint8_t { Speakers = 0, Microphone = 1, WaveOut = 2, Synthesizer = 3 };

enum class MixerStatus {
    Ok,
    GaveUp,                  // no mixer, no such line, or no answer in time: nothing to tell the user
    GetLineInfoError,        // the line has no volume (or mute) control
    GetControlDetailsError,  // reading the value failed
    SetControlDetailsError,  // writing the value failed
};

// The message shown for a status; empty for Ok and GaveUp.
const char* MixerStatusText(MixerStatus status);

// 0 (silent) to 65535 (full); 65535 when the volume cannot be read.
uint16_t GetLineVolume(MixerLine line, MixerStatus* status = nullptr);
MixerStatus SetLineVolume(MixerLine line, uint16_t volume);
MixerStatus SetLineMute(MixerLine line, bool mute);
