// The demo music service, run as the program meets it: its pages read through the program's own
// fetch routines and built-in patterns must give exactly the rows and links its catalogue holds,
// and each mirror must misbehave the way it is told to.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/HttpClient.h"
#include "platform/RegExpr.h"
#include "platform/RegExprBudget.h"
#include "platform/TextCodec.h"
#include "service/SiteRules.h"
#include "service/WebHelpers.h"
#include "support/TempFolder.h"

#ifndef VORLO_DEMO_SERVICE_BIN
// This is the default place of the service binary, used only when the build does not define
// VORLO_DEMO_SERVICE_BIN itself.
#define VORLO_DEMO_SERVICE_BIN VORLO_BINARY_DIR "/tools/demo-service/vorlo-demo-service"
#endif

// environ is passed to posix_spawn, so the child sees the same environment as the test.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A small catalogue whose every row the tests know. Media files are plain bytes: the service
// serves them without looking inside.
struct FixtureSong {
    // mirrors lists mirror names in the order the search page gives its rows. In charts, the
    // expected chart 0 shows a02, marked "0-", as the row without a singer.
    std::string id, format, title, singer, album, mirrors, charts;
    // The size is the byte count of the generated media file; the search page shows 40000 as "0.04
    // M".
    size_t size;
    // An lrc file is written only when lyrics is set, which holds for a01 and a04.
    bool lyrics;
};
const std::vector<FixtureSong> kSongs = {
    {"a01", "mp3", "月光下的约定", "林晓月", "夜色温柔", "missing,good", "0,1", 40000, true},
    {"a02", "mp3", "Rock & Roll 之夜", "The Band", "远行 & 归来", "good", "0-,2", 30000, false},
    {"a03", "wma", "秋日私语", "周梦蝶", "钢琴诗篇", "fast", "0,2", 20000, false},
    {"a04", "mp3", "月光曲", "林晓月", "夜色温柔", "nolength", "1", 50000, true},
};
// Each mirror line has a name, a number that the search rows show as their speed (good gives "9"),
// and a mode. The tests show that small:1000 sends 1000 bytes, reset:10000 breaks after 10000,
// stall:5000 sends 5000 then holds, slow:20 sends 20 KB/s, and redirect:N adds N redirects.
const char* const kMirrors =
    "mirror\tgood\t9\tok\n"
    "mirror\tfast\t8\tok\n"
    "mirror\tmissing\t4\tstatus:404\n"
    "mirror\tbroken\t4\tstatus:500\n"
    "mirror\tsmall\t8\tsmall:1000\n"
    "mirror\tnolength\t5\tnolength\n"
    "mirror\treset\t7\treset:10000\n"
    "mirror\tstall\t6\tstall:5000:60\n"
    "mirror\tslow\t3\tslow:20\n"
    "mirror\thop3\t7\tredirect:3\n"
    "mirror\thop7\t7\tredirect:7\n";

// Each byte is (i * 7 + the last character of the id) masked to 8 bits. For a01, whose id ends in
// '1' (49), the bytes run 49, 56, 63 and so on.
std::string FileBytes(const FixtureSong& song) {
    std::string bytes(song.size, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + song.id.back()) & 0xff);
    return bytes;
}

// The lyrics are stored as GB18030 bytes, and the lyrics test compares them byte for byte.
std::string LrcBytes(const FixtureSong& song) {
    return Utf8ToGb18030("[ti:" + song.title + "]\r\n[ar:" + song.singer +
                         "]\r\n[offset:500]\r\n[00:01.50]第一行\r\n[00:05.00]Second LINE\r\n");
}

// Media and lrc files go into the folder, and each song becomes one tab-separated line of
// catalogue.tsv, with "-" in the lrc column when there are no lyrics.
void WriteCatalogue(const TempFolder& folder) {
    std::string manifest = kMirrors;
    for (const FixtureSong& s : kSongs) {
        folder.Write("media/" + s.id + "." + s.format, FileBytes(s));
        std::string lrc = "-";
        if (s.lyrics) {
            lrc = "lrc/" + s.id + ".lrc";
            folder.Write(lrc, LrcBytes(s));
        }
        manifest += "song\t" + s.id + "\t" + s.format + "\tmedia/" + s.id + "." + s.format + "\t" + s.title + "\t" +
                    s.singer + "\t" + s.album + "\t" + s.mirrors + "\t" + s.charts + "\t" + lrc + "\n";
    }
    folder.Write("catalogue.tsv", manifest);
}

// The service binary in a child process; the ready line on its stdout gives its address.
class DemoService {
public:
    // Port 0 lets the system choose a free port. The constructor blocks for up to 60 seconds for
    // the ready line, and host_ stays empty if none arrives.
    explicit DemoService(const std::string& catalogue, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {VORLO_DEMO_SERVICE_BIN, "--port", "0", "--catalogue", catalogue, "--quiet",
                                         "--no-generate"};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = Spawn(args, out_);
        ready_ = ReadLine(out_, std::chrono::seconds(60));
        const size_t at = ready_.find("http://");
        if (at != std::string::npos) host_ = ready_.substr(at + 7, ready_.find('/', at + 7) - at - 7);
    }
    ~DemoService() {
        // Only a child not yet reaped is signalled: SIGTERM first, then after 20 seconds SIGKILL
        // and a blocking waitpid so no zombie remains.
        if (pid_ > 0 && !exited_ && Terminate(std::chrono::seconds(20)) == -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    const std::string& Host() const { return host_; }
    std::string Url(const std::string& path) const { return "http://" + host_ + path; }
    const std::string& ReadyLine() const { return ready_; }

    // SIGTERM, then the exit status (-1 when it did not end within the time).
    int Terminate(std::chrono::seconds within) {
        kill(pid_, SIGTERM);
        return WaitExit(within);
    }
    int WaitExit(std::chrono::seconds within) {
        const auto until = Clock::now() + within;
        while (Clock::now() < until) {
            int status = 0;
            // WNOHANG polling in 50 ms steps keeps the deadline. A child ended by a signal reports
            // 128 plus the signal number, as a shell would, so SIGKILL gives 137.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // exited_ stops the destructor from signalling a pid that has already been reaped.
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    static pid_t Spawn(const std::vector<std::string>& args, int& stdoutFd) {
        int pipeFds[2];
        // O_CLOEXEC keeps the pipe ends out of the child after exec; only the dup2 copy on stdout
        // survives, since dup2 does not carry the flag. If pipe2 fails, -1 is returned and
        // stdoutFd is left as it was.
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        // posix_spawn takes argv[0] as a path and does not search PATH.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must close its write end, or reads on the pipe would never see end of file
        // after the child exits.
        close(pipeFds[1]);
        stdoutFd = pipeFds[0];
        return pid;
    }
    static std::string ReadLine(int fd, std::chrono::seconds within) {
        std::string line;
        const auto until = Clock::now() + within;
        while (Clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            // Polling in 200 ms slices lets the deadline be checked; reading one byte at a time
            // leaves anything after the newline in the pipe.
            if (poll(&p, 1, 200) <= 0) continue;
            char c;
            // End of file, a read error or the newline ends the line, and the newline is not kept.
            if (read(fd, &c, 1) != 1 || c == '\n') break;
            line += c;
        }
        return line;
    }
    static std::string ReadAll(int fd) {
        std::string all;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<size_t>(n));
        return all;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    std::string ready_, host_;
};

class DemoServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        WriteCatalogue(*folder_);
        // One service process serves every test of the suite, so a test that changes a mirror's
        // mode has to set it back.
        service_ = new DemoService(folder_->Path());
        ASSERT_FALSE(service_->Host().empty())
            << "no ready line from " << VORLO_DEMO_SERVICE_BIN << ": " << service_->ReadyLine();
        // Each of the three host entries points at the one demo service.
        hosts_ = {service_->Host(), service_->Host(), service_->Host()};
    }
    static void TearDownTestSuite() {
        delete service_;
        delete folder_;
    }

    // Links carry names as they are, only blanks encoded (the pages are GBK; the program encodes the rest).
    static std::string MirrorFile(const std::string& mirror, const FixtureSong& s) {
        std::string name;
        // Only blanks are encoded, so "Rock & Roll 之夜.mp3" becomes "Rock%20&%20Roll%20之夜.mp3".
        for (char c : s.title + "." + s.format) name += c == ' ' ? std::string("%20") : std::string(1, c);
        return "http://" + service_->Host() + "/mirror/" + mirror + "/" + s.id + "/" + name;
    }
    static std::string SongPage(const std::string& mirror, const FixtureSong& s) {
        return "http://" + service_->Host() + "/m?ct=134217728&tn=vorlosong&id=" + s.id + "&src=" + mirror;
    }
    // The request is taken by value, so the caller's settings are kept and only the url is
    // overwritten.
    static HttpResult Get(const std::string& url, HttpRequest request = {}) {
        request.url = url;
        HttpClient client;
        return client.Perform(request);
    }
    // A transfer as the program sends it: HTTP/1.0, Range from 0.
    static HttpResult Transfer(const std::string& url, long lowSpeedSeconds = 60) {
        HttpRequest r;
        r.http10 = true;
        r.rangeFromZero = true;
        r.lowSpeedSeconds = lowSpeedSeconds;
        return Get(url, r);
    }
    static void SetMirror(const std::string& name, const std::string& mode) {
        // A failing ASSERT here leaves only this helper, not the calling test.
        ASSERT_EQ(Get(service_->Url("/control/mirror?name=" + name + "&mode=" + mode)).status, 200);
    }

    static TempFolder* folder_;
    static DemoService* service_;
    static ServiceHosts hosts_;
};
TempFolder* DemoServiceTest::folder_ = nullptr;
DemoService* DemoServiceTest::service_ = nullptr;
ServiceHosts DemoServiceTest::hosts_;

struct SearchRow {
    std::string address, source, title, singer, album, size, format, speed;
    // The defaulted == lets EXPECT_EQ compare whole vectors of rows, and the operator<< below
    // prints them when they differ.
    bool operator==(const SearchRow&) const = default;
};
std::ostream& operator<<(std::ostream& os, const SearchRow& r) {
    return os << r.title << "|" << r.singer << "|" << r.album << "|" << r.size << "|" << r.format << "|d" << r.speed
              << "|" << r.address << "|" << r.source;
}

// The search parse's reading of a result page: the built-in pattern, lazy and caseless.
std::vector<SearchRow> ParseSearchPage(const std::string& page, const ServiceHosts& hosts) {
    std::vector<SearchRow> rows;
    // Groups 1 to 8 are address, source, title, singer, album, size, format and speed. Only the
    // three text fields pass through CleanHtmlText, which gives "&" for "&amp;".
    RegExpr re(SearchRowPattern(hosts), RegExpr::Mode::LazyCaseless);
    for (bool found = re.Exec(page); found; found = re.ExecNext())
        rows.push_back({re.Group(1), re.Group(2), CleanHtmlText(re.Group(3)), CleanHtmlText(re.Group(4)),
                        CleanHtmlText(re.Group(5)), re.Group(6), re.Group(7), re.Group(8)});
    return rows;
}

TEST_F(DemoServiceTest, SearchPageGivesOneRowPerSourceOfEveryMatchingSong) {
    const FixtureSong& moon = kSongs[0];
    const FixtureSong& rock = kSongs[1];
    const FixtureSong& moonTune = kSongs[3];
    struct Case {
        std::string keyword, filter;
        std::vector<SearchRow> expected;
    };
    // "月光" matches both a01 and a04. Each song gives one row per mirror in catalogue order, so a01
    // comes from missing and then good. The speed is the mirror's number, and the nolength
    // mirror's size reads "未知". The 秋日 cases show that lm=0 keeps only mp3, lm=2 only wma, and no
    // filter keeps both.
    const std::vector<Case> cases = {
        {"月光",
         "lm=0",
         {{SongPage("missing", moon), MirrorFile("missing", moon), moon.title, moon.singer, moon.album, "0.04 M", "mp3",
           "4"},
          {SongPage("good", moon), MirrorFile("good", moon), moon.title, moon.singer, moon.album, "0.04 M", "mp3", "9"},
          {SongPage("nolength", moonTune), MirrorFile("nolength", moonTune), moonTune.title, moonTune.singer,
           moonTune.album, "未知", "mp3", "5"}}},
        // Upper-case keyword, "&amp;" in title and album, a keyword of two words with a blank.
        {"ROCK roll",
         "lm=0",
         {{SongPage("good", rock), MirrorFile("good", rock), rock.title, rock.singer, rock.album, "0.03 M", "mp3",
           "9"}}},
        {"秋日",
         "lm=2",
         {{SongPage("fast", kSongs[2]), MirrorFile("fast", kSongs[2]), "秋日私语", "周梦蝶", "钢琴诗篇", "0.02 M",
           "wma", "8"}}},
        {"秋日", "lm=0", {}},
        {"秋日",
         "",
         {{SongPage("fast", kSongs[2]), MirrorFile("fast", kSongs[2]), "秋日私语", "周梦蝶", "钢琴诗篇", "0.02 M",
           "wma", "8"}}},
        {"没有这首歌", "lm=0", {}},
    };
    for (const Case& c : cases) {
        const std::string page = FetchPageText(SearchPageUrl(hosts_, c.keyword, c.filter));
        // A page without "</html>" would be a truncated fetch, so the rows are only checked on a
        // whole page.
        ASSERT_NE(page.find("</html>"), std::string::npos) << c.keyword;
        EXPECT_EQ(ParseSearchPage(page, hosts_), c.expected) << c.keyword << " " << c.filter;
    }
}

TEST_F(DemoServiceTest, SongPagesLinkTheFileOnTheirMirror) {
    for (const FixtureSong& s : kSongs) {
        for (const std::string mirror : {"good", "missing"}) {
            const std::string page = FetchPageText(SongPage(mirror, s));
            EXPECT_EQ(RegexFirstGroup(page, kSongPagePattern), MirrorFile(mirror, s)) << s.id;
        }
    }
    // The link from the good mirror's page, fetched with a range from 0, returns 206 and the whole
    // file.
    const HttpResult file = Transfer(RegexFirstGroup(FetchPageText(SongPage("good", kSongs[0])), kSongPagePattern));
    EXPECT_EQ(file.status, 206);
    EXPECT_EQ(file.body, FileBytes(kSongs[0]));
    // An unknown id gives a page without the song-name label, so the link pattern finds nothing.
    EXPECT_EQ(FetchPageText(service_->Url("/m?ct=134217728&tn=vorlosong&id=zz&src=good")).find("歌曲名："),
              std::string::npos);
}

// Chart N read as the chart load does: the built-in rules, the page as it came, chart 0 twice.
TSongSInfo ReadChart(const std::string& rulesPath, int chart) {
    const ChartRule rule = ReadChartRule(rulesPath, chart);
    const std::string page = FetchPageText(rule.url);
    TSongSInfo list;
    RegExprBudget budget;
    ParseChartRows(rule.regexp, page, list, kSingerLinkPattern, rule.xPage, rule.xSong, rule.xSinger, budget);
    // Only chart 0 gets a second pass, with the pattern for rows that have no singer cell and no
    // singer link pattern; its rows are appended to the same list.
    if (chart == 0) ParseChartRows(kNoSingerPattern, page, list, "", rule.xPage, rule.xSong, rule.xSinger, budget);
    return list;
}

TEST_F(DemoServiceTest, ChartPagesGiveTheirSongsInTheShapesTheChartRulesRead) {
    TempFolder rules;
    WriteBuiltInRules(rules.File("SysCon.ini"), hosts_);
    auto chartLink = [](const FixtureSong& s) {
        std::string word;
        for (char c : s.title + " " + s.singer)
            word += c == ' ' ? "+" : c == '&' ? std::string("%26") : std::string(1, c);
        return "http://" + service_->Host() + "/m?tn=vorlomp3&word=" + word + "&ct=134217728&lf=&rn=";
    };
    struct Row {
        std::string title, singer, url;
        bool operator==(const Row&) const = default;
    };
    struct Case {
        int chart;
        std::vector<Row> expected;
    };
    const auto& s = kSongs;
    const std::vector<Case> cases = {
        // Chart 0: the rows with a singer cell, then those without, then the parse's empty row.
        {0,
         {{s[0].title, s[0].singer, chartLink(s[0])},
          {s[2].title, s[2].singer, chartLink(s[2])},
          {s[1].title, "", chartLink(s[1])},
          {"", "", ""}}},
        {1, {{s[0].title, s[0].singer, chartLink(s[0])}, {s[3].title, s[3].singer, chartLink(s[3])}, {"", "", ""}}},
        // A chart of the second kind: links only, no singers.
        {2, {{s[1].title, "", chartLink(s[1])}, {s[2].title, "", chartLink(s[2])}, {"", "", ""}}},
        {5, {{"", "", ""}}},
    };
    for (const Case& c : cases) {
        std::vector<Row> rows;
        for (const TSongRow& r : ReadChart(rules.File("SysCon.ini"), c.chart))
            rows.push_back({r->Title, r->Singer, r->SearchUrl});
        ASSERT_EQ(rows.size(), c.expected.size()) << "chart " << c.chart;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].title, c.expected[i].title) << "chart " << c.chart << " row " << i;
            EXPECT_EQ(rows[i].singer, c.expected[i].singer) << "chart " << c.chart << " row " << i;
            EXPECT_EQ(rows[i].url, c.expected[i].url) << "chart " << c.chart << " row " << i;
        }
    }
}

TEST_F(DemoServiceTest, ChartSongsResolveToTheFilesOfTheirSourcesInMirrorOrder) {
    TempFolder rules;
    WriteBuiltInRules(rules.File("SysCon.ini"), hosts_);
    const TSongSInfo chart = ReadChart(rules.File("SysCon.ini"), 0);
    // Address resolution: the source list in the chosen format, then the link of each source page.
    auto resolve = [](const TSongSearchInfo& row, int type) {
        TSongSearchInfo entry = row;
        entry.Addresses.clear();
        // The source list in the chosen format fills Addresses; each entry is then replaced by the
        // file link found on that source page.
        CollectAddresses(entry, FetchPageText(SourceListUrl(row.SearchUrl, type)), kSourceListPattern);
        for (std::string& a : entry.Addresses) a = RegexFirstGroup(FetchPageText(a), kSongPagePattern);
        return entry.Addresses;
    };
    // chart[0] is a01, whose mp3 sources come in catalogue order and which has no wma. chart[1] is
    // a03, the second row with a singer, and chart[2] is a02, the row without a singer.
    EXPECT_EQ(resolve(*chart[0], stMp3),
              (std::vector<std::string>{MirrorFile("missing", kSongs[0]), MirrorFile("good", kSongs[0])}));
    EXPECT_EQ(resolve(*chart[0], stWma), std::vector<std::string>{});
    EXPECT_EQ(resolve(*chart[1], stWma), std::vector<std::string>{MirrorFile("fast", kSongs[2])});
    EXPECT_EQ(resolve(*chart[2], stMp3), std::vector<std::string>{MirrorFile("good", kSongs[1])});  // "&" in the title
}

TEST_F(DemoServiceTest, LyricsSearchLinksTheLrcFileOfTheSong) {
    const std::string lrcLink = R"~(<a href="([^"]+?)" >LRC歌词</a>)~";
    const std::string link = RegexFirstGroup(FetchHttpText(LyricsSearchUrl(hosts_, "月光下的约定")), lrcLink);
    ASSERT_EQ(link, service_->Url("/lrc/a01.lrc"));

    HttpRequest head;
    head.head = true;
    head.http10 = true;
    // A HEAD request over HTTP/1.0 for the lrc link also answers 200.
    EXPECT_EQ(Get(link, head).status, 200);
    const HttpResult lrc = Get(link);
    EXPECT_EQ(lrc.status, 200);
    EXPECT_EQ(lrc.body, LrcBytes(kSongs[0]));  // GBK, byte for byte

    // A word as the lookup makes it from a file name ("my song.mp3" gives "my+song").
    EXPECT_EQ(RegexFirstGroup(FetchHttpText(LyricsSearchUrl(hosts_, "月光+曲")), lrcLink),
              service_->Url("/lrc/a04.lrc"));
    EXPECT_EQ(RegexFirstGroup(FetchHttpText(LyricsSearchUrl(hosts_, "秋日私语")), lrcLink),
              "");  // a song without lyrics
    // a03 has no lyrics, so its lrc address answers 404.
    EXPECT_EQ(Get(service_->Url("/lrc/a03.lrc")).status, 404);
}

TEST_F(DemoServiceTest, MirrorsServeTheFileOrMisbehaveAsTold) {
    const FixtureSong& s = kSongs[0];
    const std::string whole = FileBytes(s);
    struct Case {
        std::string mirror;
        bool transportOk;
        int status;
        // -2 means the length is not checked, while -1 is a real result for a response that
        // announces no length. A status of -1 or a bodySize of 0 skips that check too.
        long long length;
        size_t bodySize;
        std::string reason;
    };
    // The small mirror sends 1000 bytes and announces 1000. Reset breaks the transport after 10000
    // bytes of the 40000 announced. hop3 ends on the file after three redirects, and hop7 fails.
    const std::vector<Case> cases = {
        {"good", true, 206, 40000, 40000, ""},
        {"missing", true, 404, -2, 0, "Not Found"},
        {"broken", true, 500, -2, 0, "Internal Server Error"},
        {"small", true, 206, 1000, 1000, ""},
        {"nolength", true, 200, -1, 40000, ""},
        {"reset", false, 206, 40000, 10000, ""},
        {"hop3", true, 206, 40000, 40000, ""},
        {"hop7", false, -1, -2, 0, ""},  // more redirects than the program follows
    };
    for (const Case& c : cases) {
        HttpClient client;
        std::vector<std::string> redirects;
        std::string body;
        client.onRedirect = [&](const std::string& to) { redirects.push_back(to); };
        client.onData = [&](const char* data, size_t n) {
            body.append(data, n);
            // Returning true lets the transfer go on.
            return true;
        };
        HttpRequest r;
        r.url = MirrorFile(c.mirror, s);
        r.http10 = true;
        r.rangeFromZero = true;
        const HttpResult result = client.Perform(r);
        EXPECT_EQ(result.transportOk, c.transportOk) << c.mirror << ": " << result.error;
        if (c.status != -1) {
            EXPECT_EQ(result.status, c.status) << c.mirror;
        }
        if (c.length != -2) {
            EXPECT_EQ(result.contentLength, c.length) << c.mirror;
        }
        if (c.bodySize) {
            EXPECT_EQ(body, whole.substr(0, c.bodySize)) << c.mirror;
        }
        if (!c.reason.empty()) {
            EXPECT_EQ(result.reason, c.reason) << c.mirror;
        }
        if (c.mirror == "hop3") {
            ASSERT_EQ(redirects.size(), 3u);
            // The last of the three redirects lands on /hop/0, the hop that serves the file.
            EXPECT_EQ(redirects.back(), service_->Url("/hop/0/a01/a01.mp3"));
        }
    }

    // HEAD and a plain GET without a range.
    HttpRequest head;
    head.head = true;
    // Without a range, HEAD and GET answer 200, and HEAD announces the full 40000 bytes with no
    // body.
    const HttpResult headResult = Get(MirrorFile("good", s), head);
    EXPECT_EQ(headResult.status, 200);
    EXPECT_EQ(headResult.contentLength, 40000);
    EXPECT_TRUE(headResult.body.empty());
    EXPECT_EQ(Get(MirrorFile("good", s)).status, 200);
}

TEST_F(DemoServiceTest, StalledAndSlowMirrorsHoldBackTheirData) {
    const FixtureSong& s = kSongs[0];
    HttpClient client;
    size_t received = 0;
    client.onData = [&](const char*, size_t n) {
        received += n;
        return true;
    };
    HttpRequest stalled;
    stalled.url = MirrorFile("stall", s);
    stalled.http10 = true;
    stalled.lowSpeedSeconds = 2;  // the client gives up on the silent connection
    const HttpResult stall = client.Perform(stalled);
    EXPECT_FALSE(stall.transportOk);
    EXPECT_EQ(stall.contentLength, 40000);
    // The "stall:5000:60" mode sends 5000 bytes and then nothing, and the two-second low-speed
    // limit ends the transfer with a transport failure.
    EXPECT_EQ(received, 5000u);

    // 20 KB/s: 40000 bytes cannot come in much under two seconds.
    const auto start = Clock::now();
    const HttpResult slow = Transfer(MirrorFile("slow", s));
    EXPECT_EQ(slow.status, 206);
    EXPECT_EQ(slow.body, FileBytes(s));
    // 40000 bytes at 20 KB/s take about two seconds, and 1500 ms leaves slack for timing.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1500));
}

TEST_F(DemoServiceTest, ControlAddressChangesAMirrorWhileRunning) {
    const std::string file = MirrorFile("fast", kSongs[2]);
    EXPECT_EQ(Transfer(file).status, 206);
    SetMirror("fast", "status:404");
    EXPECT_EQ(Transfer(file).status, 404);
    // The mirror listing shows each mirror as name, number and mode, separated by tabs, so the new
    // mode is visible there.
    EXPECT_NE(Get(service_->Url("/control/mirrors")).body.find("fast\t8\tstatus:404\n"), std::string::npos);
    SetMirror("fast", "ok");
    EXPECT_EQ(Transfer(file).status, 206);

    // An unknown mode answers 400 and an unknown mirror 404.
    EXPECT_EQ(Get(service_->Url("/control/mirror?name=fast&mode=sometimes")).status, 400);
    EXPECT_EQ(Get(service_->Url("/control/mirror?name=nowhere&mode=ok")).status, 404);
    // The search page shows the size of a mirror that now announces none as unknown.
    SetMirror("fast", "nolength");
    EXPECT_EQ(ParseSearchPage(FetchPageText(SearchPageUrl(hosts_, "秋日私语", "lm=2")), hosts_).at(0).size, "未知");
    // The shared service's fast mirror is set back to ok for the tests that follow.
    SetMirror("fast", "ok");
}

TEST(DemoServiceProcess, HelpOptionsAndACleanStopOnSigterm) {
    int out = -1;
    // ReadAll blocks until the child closes stdout, so the exit status is only read after all of
    // the help text.
    const pid_t help = DemoService::Spawn({VORLO_DEMO_SERVICE_BIN, "--help"}, out);
    const std::string text = DemoService::ReadAll(out);
    close(out);
    int status = 0;
    waitpid(help, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const char* option : {"--port", "--catalogue", "--mirror", "--public-host", "stall:BYTES", "redirect:N"})
        EXPECT_NE(text.find(option), std::string::npos) << option;

    // A bad mirror mode on the command line ends the process with status 2.
    const pid_t bad = DemoService::Spawn({VORLO_DEMO_SERVICE_BIN, "--mirror", "good=sometimes"}, out);
    close(out);
    waitpid(bad, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 2);

    TempFolder empty;
    DemoService missing(empty.Path());
    // WaitExit marks the child as reaped, so the destructor sends it no signal.
    EXPECT_EQ(missing.WaitExit(std::chrono::seconds(30)), 1);  // no catalogue, and told not to make one

    // A stop while a stalled body holds a connection still ends at once and cleanly.
    TempFolder folder;
    WriteCatalogue(folder);
    // --public-host changes only the host written into links, while requests still go to the
    // service's own address.
    DemoService service(folder.Path(), {"--public-host", "demo.example:80"});
    ASSERT_FALSE(service.Host().empty());
    // Links name the public host, the service still answers on its own address.
    EXPECT_NE(FetchPageText(service.Url("/m?ct=134217728&tn=vorlosong&id=a01&src=good"))
                  .find("http://demo.example:80/mirror/good/a01/"),
              std::string::npos);
    std::thread stalledClient([&] {
        HttpRequest r;
        r.url = service.Url("/mirror/stall/a01/x.mp3");
        r.lowSpeedSeconds = 0;
        HttpClient().Perform(r);
    });
    // Half a second gives the thread time to connect to the stall mirror before SIGTERM is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The service must exit with status 0 within 30 seconds while the stalled connection is still
    // open, and the join then waits for that client to finish.
    EXPECT_EQ(service.Terminate(std::chrono::seconds(30)), 0);
    stalledClient.join();
}

}  // namespace
