// The start-up chart refresh and the chart cache save.
//   BM_RefreshWork/0   ten 500-row charts: cache load, parse of pages already fetched, cache save
//   BM_RefreshWork/1   the same with the pages fetched from a local HTTP server (GBK, decoded)
//   BM_SaveChart/0     one 500-row chart saved into a new file; /1 into its existing file
//   BM_SaveChartRowByRow   for comparison: the file opened and rewritten for every key
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "lists/core/ChartCache.h"
#include "lists/core/ChartFetch.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "service/ConfigInfo.h"
#include "service/SiteRules.h"

namespace {

// Rows in each generated chart page and in the saved list. FiveHundredRows adds one more, empty
// row after these.
constexpr int kRows = 500;

// mkdtemp replaces the XXXXXX in place inside pattern's buffer. The trailing "/" lets callers
// append file names directly, as with dir + "SysCon.ini".
std::string MakeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorlo-bench-XXXXXX").string();
    return std::string(mkdtemp(pattern.data())) + "/";
}

// Builds a UTF-8 page with kRows table rows, each linking its song word to host's search path.
// Only rows where i % 5 != 4 get a singer link, so rows 4, 9, 14 and so on have none: 400 of the
// 500 rows carry a singer. Service converts the pages to GB18030 before serving them.
std::string ChartPage(int chart, const std::string& host) {
    std::string page = "<html><body><table>\r\n";
    for (int i = 0; i < kRows; ++i) {
        const std::string word = "Song" + std::to_string(chart) + "_" + std::to_string(i) + "歌曲";
        page += "<tr><td>" + std::to_string(i + 1) + "</td><td><a href=\"http://" + host +
                "/m?tn=vorlomp3&ct=134217728&word=" + word + "\" target=_blank>" + word + "</a>";
        if (i % 5 != 4)
            page += " (<a href=\"http://" + host + "/m?tn=vorlomp3&ct=134217728&word=Singer" + std::to_string(i) +
                    "\" target=_blank>Singer" + std::to_string(i) + "歌手</a>)";
        page += "</td></tr>\r\n";
    }
    return page + "</table></body></html>\r\n";
}

// Request paths the server answers, indexed by chart number. Any other path gets a 404 with an
// empty body.
const char* const kPaths[kChartCount] = {
    "/topso/mp3topsong.html", "/list/newhits.html", "/xiaoyuan/mp3topsong.html", "/minge/mp3topsong.html",
    "/list/oldsong.html",     "/list/movies.html",  "/list/xiangsheng.html",     "/list/dj.html",
    "/list/yaogun.html",      "/list/flash.html",
};

// A minimal HTTP/1.0 server on 127.0.0.1 serving the ten chart pages, one connection at a time.
struct Service {
    int listener = -1;
    int port = 0;
    // Filled in the constructor before the serving thread starts, so that thread only reads it.
    std::map<std::string, std::string> bodies;
    // Set by the destructor, so an accept that fails after shutdown ends the loop rather than
    // being taken for a passing error.
    std::atomic<bool> stopping{false};
    std::thread thread;

    // Binding with port 0 lets the kernel pick a free port, which getsockname reads back. The
    // bodies can only be built after that, since their links embed host:port.
    Service() {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        listen(listener, 16);
        for (int n = 0; n < kChartCount; ++n)
            bodies[kPaths[n]] = Utf8ToGb18030(ChartPage(n, "127.0.0.1:" + std::to_string(port)));
        thread = std::thread([this] { Serve(); });
    }
    // Reads until the blank line ending the headers or until the peer stops sending. The path is
    // the text between the first two spaces of the request line, with no query stripping, so a
    // path with a query string misses bodies and gets a 404.
    void Serve() {
        while (!stopping) {
            const int c = accept(listener, nullptr, nullptr);
            if (c < 0) break;
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = read(c, buf, sizeof buf);
                if (got <= 0) break;
                request.append(buf, static_cast<size_t>(got));
            }
            const size_t start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            const auto it = bodies.find(path);
            const std::string body = it == bodies.end() ? "" : it->second;
            const std::string head = std::string(it == bodies.end() ? "HTTP/1.0 404 Not Found" : "HTTP/1.0 200 OK") +
                                     "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
                                     "\r\nConnection: close\r\n\r\n";
            const std::string all = head + body;
            for (size_t sent = 0; sent < all.size();) {
                const ssize_t put = write(c, all.data() + sent, all.size() - sent);
                if (put <= 0) break;
                sent += static_cast<size_t>(put);
            }
            close(c);
        }
    }
    // The order matters: the flag first, then shutdown wakes the blocked accept so Serve returns,
    // and only then can join finish.
    ~Service() {
        stopping = true;
        shutdown(listener, SHUT_RDWR);
        close(listener);
        thread.join();
    }
};

// Argument 0 parses pages already built in memory with rules read once before the loop. Argument 1
// calls FetchChart, which reads the rules file and fetches from Service on every iteration. The
// rules file is written with all three hosts pointing at the local server.
void BM_RefreshWork(benchmark::State& state) {
    const bool fetch = state.range(0) != 0;
    Service service;
    const std::string host = "127.0.0.1:" + std::to_string(service.port);
    const std::string dir = MakeTempFolder();
    SetAppDir(dir);
    ServiceHosts hosts;
    hosts.search = hosts.chart = hosts.image = host;
    const std::string rules = dir + "SysCon.ini";
    WriteBuiltInRules(rules, hosts);
    std::vector<ChartRule> ruleOf;
    std::vector<std::string> pages;
    for (int n = 0; n < kChartCount; ++n) {
        ruleOf.push_back(ReadChartRule(rules, n));
        pages.push_back(ChartPage(n, host));
    }
    for (auto _ : state) {
        // Removing the cache folder outside the timing makes every load find no cache file and
        // every save write new files.
        state.PauseTiming();
        std::filesystem::remove_all(ChartCacheFolder());
        state.ResumeTiming();
        TChartLists charts;
        for (int n = 0; n < kChartCount; ++n) LoadChartCache(ChartCachePath(n), charts[static_cast<size_t>(n)]);
        for (int n = 0; n < kChartCount; ++n) {
            if (fetch)
                FetchChart(rules, n, charts[static_cast<size_t>(n)]);
            else
                ParseChartPage(ruleOf[static_cast<size_t>(n)], n, pages[static_cast<size_t>(n)],
                               charts[static_cast<size_t>(n)]);
        }
        // All flags set requests every chart, so a return below kChartCount means at least one
        // save failed.
        TChartFlags all;
        all.fill(true);
        if (SaveChartCaches(charts, all) != kChartCount) state.SkipWithError("not every chart was saved");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RefreshWork)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// kRows filled rows plus a trailing empty row from the last Add. BM_SaveChartRowByRow leaves that
// empty row out.
TSongSInfo FiveHundredRows() {
    TSongSInfo list;
    for (int i = 0; i < kRows; ++i) {
        TSongRow row = list.Add();
        row->Title = "song" + std::to_string(i) + "歌曲名";
        row->Singer = "Singer" + std::to_string(i) + "歌手";
        row->SearchUrl = "http://127.0.0.1:8686/m?tn=vorlomp3&ct=134217728&word=song" + std::to_string(i);
    }
    list.Add();
    return list;
}

// With argument 0 the file is removed before each timed save. With 1 it is kept, so from the
// second iteration on the save replaces an existing file; the first iteration still creates it.
void BM_SaveChart(benchmark::State& state) {
    const bool existing = state.range(0) != 0;
    const std::string dir = MakeTempFolder();
    SetAppDir(dir);
    std::filesystem::create_directories(ChartCacheFolder());
    const TSongSInfo list = FiveHundredRows();
    const std::string path = ChartCachePath(0);
    for (auto _ : state) {
        state.PauseTiming();
        if (!existing) std::filesystem::remove(path);
        state.ResumeTiming();
        SaveChartCache(path, list);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveChart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each iteration makes three WriteString calls per filled row, 1500 in all, against one
// SaveChartCache call in BM_SaveChart.
void BM_SaveChartRowByRow(benchmark::State& state) {
    const std::string dir = MakeTempFolder();
    SetAppDir(dir);
    std::filesystem::create_directories(ChartCacheFolder());
    const TSongSInfo list = FiveHundredRows();
    const std::string path = ChartCachePath(0);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
        IniFile file(path);
        // i + 1 < Count stops before the empty last row that FiveHundredRows appends.
        for (int i = 0; i + 1 < list.Count(); ++i) {
            file.WriteString("List", list[i]->Title, "");
            file.WriteString(list[i]->Title, "Singer", list[i]->Singer);
            file.WriteString(list[i]->Title, "SUrl", list[i]->SearchUrl);
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveChartRowByRow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
