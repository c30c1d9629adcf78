#pragma once
// What the job tests share: settings for a test, song rows, waiting with the event loop running,
// log inspection, and a server that sends a body piece by piece on a timetable.
#include <QCoreApplication>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "jobs/core/JobWorkerLink.h"
#include "jobs/core/TJobList.h"
#include "service/ConfigInfo.h"
#include "support/TempFolder.h"

namespace jobtest {

// Settings a job copies at birth: small minimum sizes, no auto-play, a generous stall time-out.
inline void UseTestSettings(const std::string& saveDir) {
    ConfigInfo = TConfigInfo{};
    ConfigInfo.SaveDir = saveDir;
    ConfigInfo.MaxJob = 5;
    ConfigInfo.MinSpeed = 1;
    ConfigInfo.MinMp3 = 0.001;
    ConfigInfo.MinWma = 0.001;
    ConfigInfo.MinRm = 0.001;
    ConfigInfo.MinFlash = 0.001;
    ConfigInfo.MaxTime = 30;
    ConfigInfo.AutoPlay = false;
}

inline TSongRow SearchRow(const std::string& title, const std::string& address) {
    auto row = std::make_shared<TSongSearchInfo>();
    row->Title = title;
    row->Singer = "歌手";
    row->Addresses = {address};
    return row;
}

inline TSongRow ChartRow(const std::string& title, const std::string& searchUrl) {
    auto row = std::make_shared<TSongSearchInfo>();
    row->Title = title;
    row->SearchUrl = searchUrl;
    return row;
}

// Runs the event loop until `done` holds or the time is up.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Lets every worker end before the test's objects go.
inline void DrainWorkers() {
    WaitFor([] { return JobWorkerCount::Live() == 0; }, 60000);
}

// The log lines without their time stamps.
inline std::vector<std::string> LogTexts(const TSongSearchInfo& entry) {
    std::vector<std::string> texts;
    for (const std::string& line : entry.Log) texts.push_back(line.size() > 20 ? line.substr(20) : line);
    return texts;
}

inline bool HasLine(const TSongSearchInfo& entry, const std::string& text) {
    const auto texts = LogTexts(entry);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

inline bool Ended(const TJob* job) {
    return job && job->State == jsEnded;
}

inline std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string Bytes(size_t n, char seed = 'a') {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i % 23);
    return s;
}

// Answers one GET with a fixed length and sends the body in pieces, each at its time after the
// head went out. For tests whose point is the timing of the data.
class PacedServer {
public:
    struct Piece {
        int atMs;
        std::string bytes;
    };
    explicit PacedServer(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 4);
        thread_ = std::thread([this] { Serve(); });
    }
    ~PacedServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    void Serve() {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        std::string head;
        char buf[2048];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            head.append(buf, static_cast<size_t>(n));
        }
        size_t total = 0;
        for (const Piece& p : pieces_) total += p.bytes.size();
        const std::string response =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\nConnection: close\r\n\r\n";
        ::send(c, response.data(), response.size(), MSG_NOSIGNAL);
        const auto start = std::chrono::steady_clock::now();
        for (const Piece& p : pieces_) {
            while (!stop_ && std::chrono::steady_clock::now() < start + std::chrono::milliseconds(p.atMs))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (stop_ || ::send(c, p.bytes.data(), p.bytes.size(), MSG_NOSIGNAL) <= 0) break;
        }
        ::shutdown(c, SHUT_RDWR);
        ::close(c);
    }
    std::vector<Piece> pieces_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace jobtest
