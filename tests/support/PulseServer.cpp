/*
 * Starts pulseaudio in a forked child whose runtime, home and stderr point into a temporary
 * folder, then polls with pactl until the null sink answers, the child dies or 15 s pass. Pactl
 * runs the command-line client against this server, and the destructor ends the process.
 */
#include "support/PulseServer.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <sys/wait.h>

namespace {

// Single-quotes for the shell: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

PulseServer::PulseServer() {
    const std::string runtime = folder_.Path() + "run";
    const std::string home = folder_.Path() + "home";
    std::filesystem::create_directories(runtime);
    std::filesystem::create_directories(home);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    address_ = "unix:" + runtime + "/pulse/native";
    const std::string log = folder_.Path() + "pulse.log";

    pid_ = ::fork();
    // In the child the environment points the server at the private folders, stderr goes to the
    // log, and _exit(127) runs only if exec failed.
    if (pid_ == 0) {
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("PULSE_SERVER");
        FILE* out = std::freopen(log.c_str(), "w", stderr);
        (void)out;
        ::execlp("pulseaudio", "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--system=false", "-n",
                 "--disable-shm=yes", "-L", "module-null-sink sink_name=ci_null", "-L",
                 "module-native-protocol-unix auth-anonymous=1", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid_ < 0) {
        failure_ = "fork failed";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // A child that already exited is reaped here, and its log says why.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            failure_ = "pulseaudio exited at start (see its log): " + TempFolder::Read(log);
            return;
        }
        // Ready once pactl reports a volume for ci_null.
        if (Pactl("get-sink-volume ci_null").find("Volume:") != std::string::npos) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    failure_ = "pulseaudio did not answer within 15 s: " + TempFolder::Read(log);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// SIGTERM gets 50 checks 100 ms apart, about 5 s, before SIGKILL.
PulseServer::~PulseServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);  // a test may have left it stopped
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

std::string PulseServer::Pactl(const std::string& arguments) const {
    // timeout bounds a hung pactl at 5 s; stderr is dropped, and a nonzero exit gives an empty
    // result.
    const std::string command = "PULSE_SERVER=" + Quote(address_) + " timeout 5 pactl " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    return ::pclose(pipe) == 0 ? out : std::string();
}
