// The lyrics lookup against a fixture service on 127.0.0.1: the search word and address, the first
// LRC link, the ".lrc" check, the link check (also one that never answers), the download into
// the temporary folder, and how the play command uses the association, the web and their failures.
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "player/core/LyricsLookup.h"
#include "player/LyricsView.h"
#include "platform/TextCodec.h"
#include "player_fixture.h"

namespace {

// Tests the lyrics lookup end to end against a local fixture HTTP server, and one raw socket that
// never answers. Each test points DefaultHosts().search at a FixtureHttpServer and routes the
// search path "/m" and an LRC path. It then calls FindLyricsOnWeb directly, or drives the play
// command through PlayerRig. It checks the returned file path, the ordered list of requests the
// server saw, the status lines shown, and how many files the temporary folder holds. TMPDIR is
// pointed at temp_ before each test and restored after it, so downloads land where FileCount
// looks. kLrc is the two-timed-line lyrics body served as the file.
const std::string kLrc = "[ti:Song]\n[00:00.50]first line\n[00:01.20]second line\n";

// Builds a GB18030-encoded result page with two LRC links: the first goes to link, the second to
// port 1 on loopback. The request lists in the tests never show the second one, so only the first
// link is followed.
std::string ResultPage(const std::string& link) {
    return Utf8ToGb18030("<html><body><p>歌词搜索</p><a href=\"" + link +
                         "\" >LRC歌词</a>\n"
                         "<a href=\"http://127.0.0.1:1/second.lrc\" >LRC歌词</a></body></html>");
}

// Accepts connections into its backlog and never answers them.
struct SilentServer {
    // If socket fails, fd is -1, bind fails and port stays 0; linkCheckThatNeverAnswersIsGivenUp
    // asserts port > 0 before using it.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    SilentServer() {
        // The zeroed address leaves sin_port at 0, so bind takes any free loopback port and
        // getsockname reads back the one chosen.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // listen with a backlog of 8 lets the kernel complete client connections without any
        // accept, so a HEAD request sits connected and waits for a reply that never comes.
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) == 0 && listen(fd, 8) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
    }
    // Closing the listening socket also drops any connections still in its backlog.
    ~SilentServer() { close(fd); }
};

// The value of a query parameter as sent.
std::string QueryValue(const std::string& query, const std::string& name) {
    // Prepending "&" lets the first parameter match the same "&name=" pattern, and keeps "tn" from
    // matching inside "xtn=". For query "word=a&tn=b" and name "tn", the find gives 7, so from =
    // 7+2+1 = 10, which is 'b' in the unprefixed query. The extra leading "&" offsets the position
    // by exactly one.
    const size_t at = ("&" + query).find("&" + name + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + name.size() + 1;
    // When no '&' follows, find returns npos and substr clamps the length to the end of the
    // string.
    return query.substr(from, query.find('&', from) - from);
}

// The files in a folder.
int FileCount(const std::string& folder) {
    // QDir::Hidden is included so that a leftover file whose name starts with a dot still changes
    // the count.
    return int(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).size());
}

// A folder with room for 64 KB only, for the time of a test (a tmpfs; needs the right to mount).
struct SmallFolder {
    // If mount fails, for example without the needed privilege, mounted stays false and the
    // full-folder row skips itself.
    std::string path;
    bool mounted = false;
    explicit SmallFolder(std::string at) : path(std::move(at)) {
        QDir().mkpath(QString::fromStdString(path));
        mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallFolder() {
        // MNT_DETACH detaches the mount even if something still holds a file in it open.
        if (mounted) ::umount2(path.c_str(), MNT_DETACH);
    }
};

}  // namespace

class LookupWebTest : public QObject {
    Q_OBJECT
    TempFolder songs_;
    std::string mp3_;
    // Each test's downloads are expected here, because init sets TMPDIR to this path.
    TempFolder temp_;  // the temporary folder downloads go to
    // Holds TMPDIR from before the suite, so cleanup can put it back after every test function.
    QByteArray savedTmpDir_;

private slots:
    void initTestCase() {
        mp3_ = songs_.File("tone.mp3");
        QVERIFY(MakeSong(mp3_, 2, Mp3Codec()));
        savedTmpDir_ = qgetenv("TMPDIR");
    }
    // init runs before each test function and each data row. A test that changes TMPDIR, such as
    // missingTemporaryFolderFindsNothing, affects only itself.
    void init() { qputenv("TMPDIR", QByteArray::fromStdString(temp_.Path())); }
    void cleanup() { qputenv("TMPDIR", savedTmpDir_); }

    void searchWordOfTheFileName_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("word");
        // "a.b.mp3" giving "a" shows that the word is cut at the first dot, not the last. "plain"
        // shows a name with no dot is kept whole, and the blank rows show spaces become '+'.
        QTest::newRow("dotted") << "a.b.mp3"
                                << "a";
        QTest::newRow("blank") << "my song.mp3"
                               << "my+song";
        QTest::newRow("artist - title") << "Artist - Title.mp3"
                                        << "Artist+-+Title";
        QTest::newRow("no extension") << "plain"
                                      << "plain";
    }
    void searchWordOfTheFileName() {
        QFETCH(QString, file);
        QFETCH(QString, word);
        // Checks both the word function alone and the word as actually sent. "/m" has no route
        // here, yet exactly one request is still made.
        QCOMPARE(QString::fromStdString(LyricsSearchWord(file.toStdString())), word);
        FixtureHttpServer service;
        DefaultHosts().search = service.Host();
        TLyricsLookup().FindLyricsOnWeb(file.toStdString());
        QCOMPARE(service.Requests().size(), size_t(1));
        const FixtureRequest r = service.Requests()[0];
        QCOMPARE(r.path, "/m");
        QCOMPARE(QString::fromStdString(QueryValue(r.query, "word")), word);
        QCOMPARE(QueryValue(r.query, "tn"), "vorlomp3lyric");
        QCOMPARE(QueryValue(r.query, "ct"), "150994944");
    }

    void downloadsTheFirstLrcLinkIntoTheTemporaryFolder() {
        FixtureHttpServer service;
        DefaultHosts().search = service.Host();
        service.Route("/m", FixtureResponse::Text(ResultPage(service.Url("/lrc/7.lrc"))));
        service.Route("/lrc/7.lrc", FixtureResponse::Text(kLrc, "text/plain"));
        const std::string first = TLyricsLookup().FindLyricsOnWeb("song.mp3");
        // Two lookups for the same song give two different paths with the same content, so each
        // call writes a fresh file.
        const std::string second = TLyricsLookup().FindLyricsOnWeb("song.mp3");
        // The pattern puts eight lowercase letters and ".lrc" straight after the temporary path,
        // so the file sits directly in that folder.
        QVERIFY(QRegularExpression("^" + QRegularExpression::escape(QString::fromStdString(temp_.Path())) +
                                   "[a-z]{8}\\.lrc$")
                    .match(QString::fromStdString(first))
                    .hasMatch());
        QCOMPARE(TempFolder::Read(first), kLrc);
        QVERIFY(second != first && TempFolder::Read(second) == kLrc);
        struct stat st {};
        QCOMPARE(::stat(first.c_str(), &st), 0);
        // Only the owner's read and write bits may be set; st_mode is masked with 0777 to drop the
        // file-type bits.
        QCOMPARE(st.st_mode & 0777, 0600u);  // lyrics of what the user listens to are theirs alone
        std::vector<std::string> methods;
        for (const FixtureRequest& r : service.Requests()) methods.push_back(r.method + " " + r.path);
        // Each lookup runs in this order: GET the search page, HEAD-check the link, then GET the
        // file. The sequence repeats once for the second lookup.
        QCOMPARE(methods, (std::vector<std::string>{"GET /m", "HEAD /lrc/7.lrc", "GET /lrc/7.lrc", "GET /m",
                                                    "HEAD /lrc/7.lrc", "GET /lrc/7.lrc"}));
    }

    void findsNothingWhen_data() {
        QTest::addColumn<QString>("link");  // path of the first LRC link; empty: no link
        QTest::addColumn<int>("searchStatus");
        QTest::addColumn<int>("probeStatus");
        QTest::addColumn<int>("fileStatus");
        QTest::addColumn<QString>("lastRequest");
        // lastRequest shows where the chain stopped. With no link or a non-".lrc" link, the search
        // page is the only request. A 404 on HEAD stops before the download, and a 403 stops at
        // the download itself.
        QTest::newRow("no LRC link") << "" << 200 << 200 << 200 << "GET /m";
        QTest::newRow("link without .lrc") << "/lyrics/7.txt" << 200 << 200 << 200 << "GET /m";
        QTest::newRow("search refused (HTTP 500)") << "/lrc/7.lrc" << 500 << 200 << 200 << "GET /m";
        QTest::newRow("link check 404") << "/lrc/7.lrc" << 200 << 404 << 200 << "HEAD /lrc/7.lrc";
        QTest::newRow("download 403") << "/lrc/7.lrc" << 200 << 200 << 403 << "GET /lrc/7.lrc";
    }
    void findsNothingWhen() {
        QFETCH(QString, link);
        QFETCH(int, searchStatus);
        QFETCH(int, probeStatus);
        QFETCH(int, fileStatus);
        QFETCH(QString, lastRequest);
        FixtureHttpServer service;
        DefaultHosts().search = service.Host();
        FixtureResponse page = FixtureResponse::Text(link.isEmpty() ? "<html>nothing</html>"
                                                                    : ResultPage(service.Url(link.toStdString())));
        page.status = searchStatus;
        service.Route("/m", page);
        // One handler serves both methods on the link path, answering HEAD with probeStatus and
        // GET with fileStatus.
        service.Route(link.toStdString(), [&](const FixtureRequest& r) {
            FixtureResponse file = FixtureResponse::Text(kLrc, "text/plain");
            file.status = r.method == "HEAD" ? probeStatus : fileStatus;
            return file;
        });
        // Counting before and after shows that no failure leaves a partial or empty file behind.
        const int files = FileCount(temp_.Path());
        QCOMPARE(TLyricsLookup().FindLyricsOnWeb("song.mp3"), std::string());
        QCOMPARE(FileCount(temp_.Path()), files);
        const FixtureRequest last = service.Requests().back();
        QCOMPARE(QString::fromStdString(last.method + " " + last.path), lastRequest);
    }

    void linkWithLrcAnywhereIsTaken() {
        FixtureHttpServer service;
        DefaultHosts().search = service.Host();
        // "/get.lrc.php" passes because ".lrc" may appear anywhere in the link. "/lyrics/7.txt" in
        // findsNothingWhen has no ".lrc" at all and is refused.
        service.Route("/m", FixtureResponse::Text(ResultPage(service.Url("/get.lrc.php"))));
        service.Route("/get.lrc.php", FixtureResponse::Text(kLrc, "text/plain"));
        QCOMPARE(TempFolder::Read(TLyricsLookup().FindLyricsOnWeb("song.mp3")), kLrc);
    }

    void linkCheckThatNeverAnswersIsGivenUp() {
        SilentServer silent;
        QVERIFY(silent.port > 0);
        FixtureHttpServer service;
        DefaultHosts().search = service.Host();
        service.Route("/m",
                      FixtureResponse::Text(ResultPage("http://127.0.0.1:" + std::to_string(silent.port) + "/x.lrc")));
        TLyricsLookup lookup;
        // With a 1500 ms probe timeout, the elapsed check of at least 1400 ms shows the wait ran
        // about that long. The 100 ms is slack for timer granularity.
        lookup.ProbeTimeout = std::chrono::milliseconds(1500);
        QSignalSpy finished(&lookup, &TLyricsLookup::finished);
        int ticks = 0;  // the window keeps working during the wait
        QTimer beat;
        // The beat counts event-loop turns. At one per 20 ms over about 1.5 s there would be some
        // 75, so more than 10 shows Start did not block the thread.
        connect(&beat, &QTimer::timeout, [&] { ++ticks; });
        beat.start(20);
        QElapsedTimer clock;
        clock.start();
        const quint64 id = lookup.Start("song.mp3");
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QVERIFY(clock.elapsed() >= 1400);
        // finished carries the id that Start returned, and an empty path for "nothing found".
        QCOMPARE(finished[0][0].value<quint64>(), id);
        QCOMPARE(finished[0][1].toString(), QString());
        QVERIFY(ticks > 10);
    }

    void lyricsPageOfTenMegabytesIsPastTheCeiling() {
        FixtureHttpServer service;
        DefaultHosts().search = service.Host();
        std::string page;
        page.reserve(10 << 20);
        while (page.size() < (10u << 20)) page += "<tr><td><a href=\"/song/1.html\" >歌曲</a></td></tr>\n";
        service.Route("/m", FixtureResponse::Text(Utf8ToGb18030(page) + ResultPage(service.Url("/lrc/big.lrc"))));
        service.Route("/lrc/big.lrc", FixtureResponse::Text(kLrc, "text/plain"));
        QCOMPARE(TLyricsLookup().FindLyricsOnWeb("song.mp3"), std::string());
        // Exactly one request proves the page was given up before its link was followed.
        QCOMPARE(service.Requests().size(), size_t(1));
    }

    // The search page and the LRC file each within the lookup's bounds (made small here): one that
    // crawls, stalls or never ends finds no lyrics, and the song goes on.
    void boundsOfTheSearchPageAndTheLrcFile_data() {
        QTest::addColumn<bool>("lrcMisbehaves");  // otherwise the search page does
        QTest::addColumn<QString>("how");
        // Six rows: each of the three faults applied either to the search page or to the LRC file.
        for (bool lrc : {false, true})
            for (const char* how : {"crawls", "stalls", "never ends"})
                QTest::newRow((std::string(lrc ? "LRC file " : "search page ") + how).c_str()) << lrc << how;
    }
    void boundsOfTheSearchPageAndTheLrcFile() {
        QFETCH(bool, lrcMisbehaves);
        QFETCH(QString, how);
        FixtureHttpServer service;
        DefaultHosts().search = service.Host();
        FixtureResponse page = FixtureResponse::Text(ResultPage(service.Url("/lrc/7.lrc")) + std::string(3000, ' '));
        FixtureResponse lrc = FixtureResponse::Text(kLrc + std::string(3000, '\n'), "text/plain");
        FixtureResponse& bad = lrcMisbehaves ? lrc : page;
        if (how == "crawls") {
            // At 4 bytes every 100 ms, a body of over 3000 bytes would take more than 75 s, far
            // past the 10 s the test allows.
            bad.chunkSize = 4;
            bad.chunkDelayMs = 100;
        } else if (how == "stalls") {
            // The server sends half the body, then stops sending without closing.
            bad.stallAfter = bad.body.size() / 2;
        } else {
            // One more megabyte with no Content-Length leaves no length to finish on.
            bad.body += std::string(1 << 20, ' ');
            bad.sendContentLength = false;
        }
        service.Route("/m", page);
        service.Route("/lrc/7.lrc", lrc);
        TLyricsLookup lookup;
        lookup.Bounds = {1000, 8000};
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(lookup.FindLyricsOnWeb("song.mp3"), std::string());
        // Finishing under 10 s shows the bounds ended the wait rather than the body itself.
        QVERIFY(clock.elapsed() < 10000);
        const FixtureRequest last = service.Requests().back();
        // The last request shows which transfer was cut: the search page, or the LRC file after a
        // search that succeeded.
        QCOMPARE(QString::fromStdString(last.method + " " + last.path),
                 QString(lrcMisbehaves ? "GET /lrc/7.lrc" : "GET /m"));
    }

    void missingTemporaryFolderFindsNothing() {
        FixtureHttpServer service;
        DefaultHosts().search = service.Host();
        service.Route("/m", FixtureResponse::Text(ResultPage(service.Url("/lrc/7.lrc"))));
        service.Route("/lrc/7.lrc", FixtureResponse::Text(kLrc, "text/plain"));
        // TMPDIR points at a nested path that does not exist, so the download has nowhere to be
        // written and the lookup returns an empty path.
        qputenv("TMPDIR", QByteArray::fromStdString(temp_.File("gone/away")));
        QCOMPARE(TLyricsLookup().FindLyricsOnWeb("song.mp3"), std::string());
    }

    // ---- the play command's lyrics

    void associatedLyricsAreUsedWithoutAnyFetch() {
        PlayerRig rig;
        QFile::copy(QString::fromStdString(mp3_), QString::fromStdString(rig.folder.File("song.mp3")));
        const std::string lrc = rig.folder.Write("mine.lrc", kLrc);
        rig.Play(rig.AddRow("song.mp3", lrc));
        // An existing associated file is loaded without any request to the service.
        QVERIFY(rig.service.Requests().empty());
        QCOMPARE(rig.part->Core.Lrc.SourceName(), lrc);
        QCOMPARE(rig.status, (QStringList{"正在加载歌词。", ""}));
        QVERIFY(rig.part->LyricsView()->Running());
        QCOMPARE(rig.Mode(), TPlayerMode::Playing);
    }

    void missingAssociatedFileIsSearched() {
        PlayerRig rig;
        rig.service.Route("/m", FixtureResponse::Text(ResultPage(rig.service.Url("/lrc/7.lrc"))));
        rig.service.Route("/lrc/7.lrc", FixtureResponse::Text(kLrc, "text/plain"));
        QFile::copy(QString::fromStdString(mp3_), QString::fromStdString(rig.folder.File("song.mp3")));
        const int files = FileCount(temp_.Path());
        rig.Play(rig.AddRow("song.mp3", rig.folder.File("deleted.lrc")));
        // Three requests are made: search, HEAD check and download. The association pointed at a
        // file that is gone.
        QCOMPARE(rig.service.Requests().size(), size_t(3));
        QCOMPARE(rig.status, (QStringList{"正在搜索歌词，请稍候...", "正在加载歌词。", ""}));
        QCOMPARE(rig.part->Core.Lrc.LineCount(), 2);
        QCOMPARE(rig.Mode(), TPlayerMode::Playing);
        // The count matches the one taken before playing, so the downloaded file was deleted after
        // its lines were read.
        QCOMPARE(FileCount(temp_.Path()), files);  // the fetched file is gone once loaded
    }

    void lyricsThatCannotBeWrittenWholeLeaveNoFile_data() {
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<bool>("breaksOff");
        QTest::addColumn<bool>("smallFolder");
        // "body breaks off" sends a Content-Length of 100000 but closes after 50000 bytes.
        // "endless lyrics" is one byte over kMaxLrcFileBytes. "full temporary folder" is 200000
        // bytes into a 64 KB tmpfs.
        QTest::newRow("body breaks off") << 100000 << true << false;
        QTest::newRow("endless lyrics") << int(kMaxLrcFileBytes + 1) << false << false;
        QTest::newRow("full temporary folder") << 200000 << false << true;
    }
    void lyricsThatCannotBeWrittenWholeLeaveNoFile() {
        QFETCH(int, bodyBytes);
        QFETCH(bool, breaksOff);
        QFETCH(bool, smallFolder);
        // small is built in every row, so the mount is tried even when unused; its destructor
        // unmounts at the end of the test.
        const SmallFolder small(temp_.File("small"));
        if (smallFolder) {
            if (!small.mounted) QSKIP("cannot mount a small tmpfs here");
            qputenv("TMPDIR", QByteArray::fromStdString(small.path));
        }
        const std::string folder = smallFolder ? small.path : temp_.Path();
        PlayerRig rig;
        rig.service.Route("/m", FixtureResponse::Text(ResultPage(rig.service.Url("/lrc/7.lrc"))));
        FixtureResponse file =
            FixtureResponse::Text(kLrc + std::string(size_t(bodyBytes) - kLrc.size(), '\n'), "text/plain");
        file.sendContentLength = breaksOff;  // without a length a closed connection ends the body
        if (breaksOff) file.breakAfter = size_t(bodyBytes) / 2;
        rig.service.Route("/lrc/7.lrc", file);
        QFile::copy(QString::fromStdString(mp3_), QString::fromStdString(rig.folder.File("song.mp3")));
        const int files = FileCount(folder);
        rig.Play(rig.AddRow("song.mp3"));
        QCOMPARE(rig.status.last(), "未找到歌词。");
        QCOMPARE(rig.Mode(), TPlayerMode::Playing);
        QCOMPARE(FileCount(folder), files);
    }

    void failedSearchOrUnreadableLyricsStillPlay_data() {
        QTest::addColumn<int>("searchStatus");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QString>("finalStatus");
        QTest::newRow("search refused") << 500 << false << "未找到歌词。";
        QTest::newRow("nothing found") << 200 << false << "未找到歌词。";
        QTest::newRow("unreadable lyrics") << 200 << true << "加载歌词失败。";
    }
    void failedSearchOrUnreadableLyricsStillPlay() {
        QFETCH(int, searchStatus);
        QFETCH(bool, unreadable);
        QFETCH(QString, finalStatus);
        PlayerRig rig;
        FixtureResponse page = FixtureResponse::Text("<html></html>");
        page.status = searchStatus;
        rig.service.Route("/m", page);
        QFile::copy(QString::fromStdString(mp3_), QString::fromStdString(rig.folder.File("song.mp3")));
        std::string lyrics;
        if (unreadable) {  // a folder where the lyrics file should be
            lyrics = rig.folder.File("folder.lrc");
            QDir().mkpath(QString::fromStdString(lyrics));
        }
        rig.Play(rig.AddRow("song.mp3", lyrics));
        QCOMPARE(rig.status.last(), finalStatus);
        QCOMPARE(rig.Mode(), TPlayerMode::Playing);
        // Even after a failed search or unreadable lyrics, tmr_Stat is still active alongside the
        // Playing mode.
        QVERIFY(rig.part->Core.tmr_Stat.isActive());
    }

    // While a song waits for its lyrics, a play command on another song or stop wins: the first
    // song's lookup, when it ends, starts nothing and leaves no file.
    void aNewerCommandDropsTheSongThatWaitsForLyrics_data() {
        QTest::addColumn<bool>("playAnother");
        QTest::newRow("another song played") << true;
        QTest::newRow("stopped") << false;
    }
    void aNewerCommandDropsTheSongThatWaitsForLyrics() {
        QFETCH(bool, playAnother);
        PlayerRig rig;
        FixtureResponse slow = FixtureResponse::Text(ResultPage(rig.service.Url("/lrc/7.lrc")));
        slow.chunkSize = 64;
        // Slowing the search page keeps the first song waiting long enough for the second command
        // to arrive first.
        slow.chunkDelayMs = 40;  // about a second
        rig.service.Route("/m", slow);
        rig.service.Route("/lrc/7.lrc", FixtureResponse::Text(kLrc, "text/plain"));
        for (const char* name : {"first.mp3", "second.mp3"})
            QFile::copy(QString::fromStdString(mp3_), QString::fromStdString(rig.folder.File(name)));
        const auto first = rig.AddRow("first.mp3");
        const auto second = rig.AddRow("second.mp3", rig.folder.Write("second.lrc", "[00:00.10]second\n"));
        // Spies on the rig's own lookup, the one the play command started.
        QSignalSpy finished(&rig.part->Core.Lookup, &TLyricsLookup::finished);
        const int files = FileCount(temp_.Path());
        rig.Select(first);
        rig.part->Act_playExecute();
        QVERIFY(rig.Waiting());
        QCOMPARE(rig.status.last(), "正在搜索歌词，请稍候...");
        if (playAnother)
            rig.Play(second);
        else
            rig.part->Act_PstopExecute();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        // The first song's lookup still completes with a path, but nothing uses it.
        QVERIFY(!finished[0][1].toString().isEmpty());  // lyrics came, for nobody
        QCOMPARE(rig.part->Core.CurrentSong, playAnother ? second : first);
        QCOMPARE(rig.Mode(), playAnother ? TPlayerMode::Playing : TPlayerMode::Stopped);
        if (playAnother) QCOMPARE(rig.part->Core.Lrc.SourceName(), rig.folder.File("second.lrc"));
        // The count is unchanged, so that late result's file was removed too.
        QCOMPARE(FileCount(temp_.Path()), files);
    }

    void saveAndAssociateIsReadBackByTheNextScan() {
        PlayerRig rig;
        QFile::copy(QString::fromStdString(mp3_), QString::fromStdString(rig.folder.File("song.mp3")));
        const std::string lrc = rig.folder.Write("web.lrc", kLrc);
        const auto row = rig.AddRow("song.mp3", lrc);
        // With no song played yet, S3Click creates no "Lrc" folder.
        rig.part->S3Click();  // no current song yet: nothing
        QVERIFY(!QFile::exists(QString::fromStdString(rig.folder.File("Lrc"))));
        rig.Play(row);
        rig.part->S3Click();
        // Saved lyrics go to the "Lrc" subfolder under the song's base name with ".lrc".
        const std::string saved = rig.folder.File("Lrc/song.lrc");
        QCOMPARE(rig.Text(row, PlayColumn::Lyrics), QString::fromStdString(saved));
        TLrc back;
        back.Load(saved);
        QCOMPARE(back.LineCount(), 2);
        // The association is read back with "SONG.MP3" in upper case, so the lookup by song name
        // ignores case.
        QCOMPARE(ReadLrcAssociation(rig.folder.Path(), rig.folder.File("SONG.MP3")), saved);
        QVERIFY(TempFolder::Read(rig.folder.File("LrcAss.ini")).find("[Associate]") != std::string::npos);

        PlayListModel next;
        // A fresh model filled by scanning the folder finds the song once, with the saved path in
        // its lyrics column.
        next.Append(ScanSaveFolder(rig.folder.Path()));
        const QModelIndexList found =
            next.match(next.index(0, PlayColumn::Name), Qt::DisplayRole, "song.mp3", -1, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        QCOMPARE(next.index(found[0].row(), PlayColumn::Lyrics).data().toString(), QString::fromStdString(saved));
    }

    // A song without lyrics clears the box, and its save-and-associate cannot take the lyrics of
    // the song before it.
    void aSongWithoutLyricsNeitherShowsNorSavesTheLastOnes() {
        PlayerRig rig;
        for (const char* name : {"first.mp3", "second.mp3"})
            QFile::copy(QString::fromStdString(mp3_), QString::fromStdString(rig.folder.File(name)));
        rig.Play(rig.AddRow("first.mp3", rig.folder.Write("web.lrc", kLrc)));
        QVERIFY(rig.part->Core.Lrc.IsLoaded());
        const auto second = rig.AddRow("second.mp3");  // the service finds nothing for it
        rig.Play(second);
        QCOMPARE(rig.status.last(), QStringLiteral("未找到歌词。"));
        // After the second song finds nothing, the lyrics from the first song are no longer loaded
        // and the view has stopped.
        QVERIFY(!rig.part->Core.Lrc.IsLoaded());
        QVERIFY(!rig.part->LyricsView()->Running());
        rig.part->S3Click();
        // S3Click then writes neither a lyrics file nor the association file.
        QVERIFY(!QFile::exists(QString::fromStdString(rig.folder.File("Lrc/second.lrc"))));
        QVERIFY(!QFile::exists(QString::fromStdString(rig.folder.File("LrcAss.ini"))));
        QCOMPARE(rig.Text(second, PlayColumn::Lyrics), QString());
    }

    void saveWithoutTheSaveFolderDoesNothing() {
        PlayerRig rig;
        QFile::copy(QString::fromStdString(mp3_), QString::fromStdString(rig.folder.File("song.mp3")));
        const auto row = rig.AddRow("song.mp3", rig.folder.Write("web.lrc", kLrc));
        rig.Play(row);
        // The save folder is changed to a missing path only after the song plays. S3Click then
        // leaves the lyrics column unchanged and does not create the folder.
        ConfigInfo.SaveDir = rig.folder.File("missing");
        rig.part->S3Click();
        QCOMPARE(rig.Text(row, PlayColumn::Lyrics), QString::fromStdString(rig.folder.File("web.lrc")));
        QVERIFY(!QFile::exists(QString::fromStdString(rig.folder.File("missing"))));
    }
};

QTEST_MAIN(LookupWebTest)
#include "lookup_web_qtest.moc"
