// Batch download through the job engine, without a window: chart songs from a local server with
// MaxJob 5 (address lookup included), against curl fetching the same files with --parallel
// --parallel-max 5 in the same run. Two batches: 20 songs of 4 MB, and 500 songs of 16 KB, where the
// rows' updates rather than the bytes make the work. Reports wall time and CPU time of both, and the
// CPU time of the window's thread with the job list shown (offscreen), which every row update costs.
//
//   bench_jobs_batch_download --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTreeView>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jobs/core/JobWorkerLink.h"
#include "jobs/TDownList.h"
#include "jobs/core/TJobList.h"
#include "platform/TextCodec.h"
#include "service/ConfigInfo.h"

namespace {

constexpr int kMaxJob = 5;

struct Batch {
    int songs;
    size_t songBytes;
};

double CpuSeconds(const rusage& r) {
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// The song server runs in a process of its own, so its CPU time counts for neither side. Song n of
// `bytes` bytes: its search page /s/<bytes>/<n>/m, its source page /src/<bytes>/<n>, its file
// /f/<bytes>/<n>.mp3.
class SongServer {
public:
    SongServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(listen_, 512);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // static objects may never be destroyed: go with the bench
            Serve();
        }
    }
    ~SongServer() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(listen_);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    // The body of a path; nullopt for none.
    std::optional<std::string> Body(const std::string& path) const {
        char kind[8] = {};
        size_t bytes = 0;
        int n = 0;
        if (std::sscanf(path.c_str(), "/f/%zu/%d.mp3", &bytes, &n) == 2) return std::string(bytes, 'm');
        if (std::sscanf(path.c_str(), "/%3[^/]/%zu/%d", kind, &bytes, &n) != 3) return std::nullopt;
        const std::string id = std::to_string(bytes) + "/" + std::to_string(n);
        if (std::string(kind) == "s")
            return Utf8ToGb18030("<a href=\"" + Url("/src/" + id) +
                                 "\" target=\"_blank\" title=\"请点击左键！来源网址\">来源</a>");
        if (std::string(kind) == "src")
            return Utf8ToGb18030("歌曲名：<a href=\"" + Url("/f/" + id + ".mp3") + "\" target=\"_blank\">");
        return std::nullopt;
    }
    [[noreturn]] void Serve() {
        for (;;) {
            const int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0) continue;
            std::thread([this, c] {
                std::string head;
                char buf[4096];
                while (head.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                    if (n <= 0) break;
                    head.append(buf, static_cast<size_t>(n));
                }
                const size_t start = head.find(' ') + 1;
                std::string path = head.substr(start, head.find(' ', start) - start);
                path = path.substr(0, path.find('?'));
                const std::optional<std::string> found = Body(path);
                const std::string body = found.value_or(std::string());
                const std::string response = std::string(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                                             "\r\nContent-Length: " + std::to_string(body.size()) +
                                             "\r\nConnection: close\r\n\r\n";
                ::send(c, response.data(), response.size(), MSG_NOSIGNAL);
                for (size_t sent = 0; sent < body.size();) {
                    const ssize_t n = ::send(c, body.data() + sent, body.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    sent += static_cast<size_t>(n);
                }
                ::shutdown(c, SHUT_WR);
                while (::recv(c, buf, sizeof buf, 0) > 0) {}
                ::close(c);
            }).detach();
        }
    }
    int listen_ = -1;
    int port_ = 0;
    pid_t pid_ = -1;
};

double ThreadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

struct Run {
    double wall = 0;
    double cpu = 0;
    double windowThreadCpu = 0;
};

// The window's job list and log, made and painted once as the program's are: a run pays for its
// rows, not for a new view.
struct JobViews {
    QTreeView lv_down;
    QPlainTextEdit mmo1;
    JobViews() {
        lv_down.resize(900, 400);
        lv_down.show();
        QCoreApplication::processEvents();
    }
};

Run RunJobEngine(const SongServer& server, const Batch& batch, const std::string& saveDir, int& maxRunning) {
    static auto* views = new JobViews;  // never destroyed, like the application
    ConfigInfo = TConfigInfo{};
    ConfigInfo.SaveDir = saveDir;
    ConfigInfo.MaxJob = kMaxJob;
    ConfigInfo.MinSpeed = 5;
    ConfigInfo.MinMp3 = static_cast<double>(batch.songBytes) / 1024 / 1024 * 0.75;
    ConfigInfo.MaxTime = 30;
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const double threadBefore = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    {
        TJobList jobs(ConfigInfo);
        TDownList list(&jobs, &views->lv_down, &views->mmo1, nullptr);
        int done = 0, ended = 0;
        QEventLoop batchEnded;
        QObject::connect(&jobs, &TJobList::songArrived, [&] { ++done; });
        QObject::connect(&jobs, &TJobList::jobEnded, [&] {
            if (++ended == batch.songs) batchEnded.quit();
        });
        QObject::connect(&jobs, &TJobList::runningJobsChanged,
                         [&](int running) { maxRunning = std::max(maxRunning, running); });
        std::string refusal;
        for (int i = 0; i < batch.songs; ++i) {
            auto row = std::make_shared<TSongSearchInfo>();
            row->Title = "song" + std::to_string(i);
            row->SearchUrl =
                server.Url("/s/" + std::to_string(batch.songBytes) + "/" + std::to_string(i) + "/m?tn=baidump3&word=x");
            jobs.AddJob(row, static_cast<uint64_t>(i + 1), false, 0, refusal);
        }
        // Sleeps between events as the program's own loop does: the window thread's CPU time is
        // the job engine's, not a polling loop's.
        batchEnded.exec();
        if (done != batch.songs) throw std::runtime_error("not every song arrived");
    }
    // The workers end on their own; waiting for them must not spin the window's thread, whose
    // CPU time is measured.
    while (JobWorkerCount::Live() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto end = std::chrono::steady_clock::now();
    ::getrusage(RUSAGE_SELF, &after);
    return {std::chrono::duration<double>(end - start).count(), CpuSeconds(after) - CpuSeconds(before),
            ThreadCpuSeconds() - threadBefore};
}

Run RunCurl(const SongServer& server, const Batch& batch, const std::string& saveDir) {
    std::vector<std::string> args = {"curl",      "--silent",   "--no-progress-meter", "--fail",
                                     "--http1.0", "--parallel", "--parallel-max",      std::to_string(kMaxJob)};
    for (int i = 0; i < batch.songs; ++i) {
        args.push_back("-o");
        args.push_back(saveDir + "curl" + std::to_string(i) + ".mp3");
        args.push_back(server.Url("/f/" + std::to_string(batch.songBytes) + "/" + std::to_string(i) + ".mp3"));
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp("curl", argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("curl failed");
    return {std::chrono::duration<double>(end - start).count(), CpuSeconds(usage)};
}

void BM_BatchDownloadAgainstCurl(benchmark::State& state) {
    static SongServer server;  // forked before Qt and libcurl start any thread
    static int argc = 1;
    static char name[] = "bench_jobs_batch_download";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit it would go after the Qt statics it needs, and the program crashed there.
    [[maybe_unused]] static auto* app = new QApplication(argc, argv);

    const Batch batch{static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1))};
    for (auto _ : state) {
        const std::string dir =
            std::filesystem::temp_directory_path() / ("vorlo-bench-" + std::to_string(::getpid())) / "";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        int maxRunning = 0;
        const Run curl = RunCurl(server, batch, dir);
        const Run engine = RunJobEngine(server, batch, dir, maxRunning);
        std::filesystem::remove_all(dir);
        state.SetIterationTime(engine.wall);
        state.counters["engine_wall_s"] = engine.wall;
        state.counters["engine_cpu_s"] = engine.cpu;
        state.counters["window_thread_cpu_s"] = engine.windowThreadCpu;
        state.counters["curl_wall_s"] = curl.wall;
        state.counters["curl_cpu_s"] = curl.cpu;
        state.counters["wall_ratio"] = engine.wall / curl.wall;
        state.counters["max_running"] = maxRunning;
    }
}
BENCHMARK(BM_BatchDownloadAgainstCurl)
    ->Args({20, 4 << 20})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_BatchDownloadAgainstCurl)
    ->Args({500, 16 << 10})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
