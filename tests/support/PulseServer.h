#pragma once
// A private PulseAudio server with one null sink ("ci_null"), for tests of anything that plays or
// mixes sound. It runs in its own runtime and home folders and is stopped by its process id.
#include <string>
#include <sys/types.h>

#include "support/TempFolder.h"

class PulseServer {
public:
    PulseServer();   // starts the server and waits (up to 15 s) until it answers
    ~PulseServer();  // stops it
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool Running() const { return pid_ > 0; }
    const std::string& Failure() const { return failure_; }  // why it is not running
    // The value for PULSE_SERVER: "unix:<runtime folder>/pulse/native".
    const std::string& Address() const { return address_; }
    pid_t Pid() const { return pid_; }

    // pactl against this server; its standard output, or empty when it failed.
    std::string Pactl(const std::string& arguments) const;

private:
    TempFolder folder_;
    std::string address_, failure_;
    pid_t pid_ = -1;
};
