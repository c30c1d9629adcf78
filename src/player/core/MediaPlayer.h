#pragma once
// The invisible media player mp1 over libmpv: a file name, a synchronous open that fails for a file
// it cannot play, play / pause / stop, the mode, and length and position in milliseconds.
// With no file open (at start, after a failed open) it reports stopped and ignores the commands.
// libmpv is loaded at the first Open (see MpvLibrary.h); without it every Open fails.
#include <chrono>
#include <cstdint>
#include <string>

struct mpv_handle;
struct MpvLibrary;

enum class TPlayerMode { Stopped, Playing, Paused };

class TMediaPlayer {
public:
    TMediaPlayer();
    ~TMediaPlayer();
    TMediaPlayer(const TMediaPlayer&) = delete;
    TMediaPlayer& operator=(const TMediaPlayer&) = delete;

    // mpv's audio output ("null" plays in real time without a sound device); before the first Open.
    // Without one, libmpv picks the first output that works (PipeWire, PulseAudio, ALSA, ...).
    void SetAudioOutput(const std::string& ao);
    // How long Open waits for the file to load.
    void SetOpenTimeout(std::chrono::milliseconds timeout) { openTimeout_ = timeout; }

    std::string FileName;
    // Loads FileName, stopped at its start. False (and no file open) when it names no local regular
    // file or holds no playable audio; nothing the file refers to (other files, URLs) is opened.
    bool Open();
    // The last Open failed because libmpv could not be loaded, not because of the file.
    bool LibraryMissing() const { return libraryMissing_; }
    void Play();  // from the current position; also resumes after a pause
    void Pause();
    void Stop();  // keeps the position
    // Moves to `ms` from the start (clamped to the song); the mode stays.
    void Seek(int64_t ms);

    TPlayerMode Mode();
    bool IsOpen() const { return open_; }
    // The song ran to its end (the player then reports stopped).
    bool ReachedEnd();
    int64_t Length() const { return length_; }
    // At the end of the song the position is its length.
    int64_t Position();

private:
    bool EnsureCore();  // false: libmpv cannot be loaded
    bool HasAudioTrack();
    bool Unload();  // closes whatever mpv holds; false, for the failed open
    void SetPause(bool pause);
    void DrainEvents();

    const MpvLibrary* api_ = nullptr;  // set with mpv_
    mpv_handle* mpv_ = nullptr;
    std::string ao_;  // empty: libmpv's own choice
    std::chrono::milliseconds openTimeout_{15000};
    bool open_ = false;
    bool libraryMissing_ = false;
    bool stopped_ = true;
    int64_t length_ = 0;
};
