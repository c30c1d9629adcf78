/*
 * Runs FetchPageText and FetchHttpText against a local fixture HTTP server whose routes serve
 * fixed bodies, cut connections, redirects, error statuses and slow or endless streams.
 * FetchPageText gives the GBK body decoded to UTF-8 and falls back to what arrived, or to empty
 * text when nothing did. FetchHttpText gives empty text for 204, 401 and 407 and raises
 * HttpStatusError for 404 and 500. Both take FetchBounds, and a page that breaks a bound yields
 * the empty failure value. The server keeps each request so headers and protocol version can be
 * checked.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/TextCodec.h"
#include "service/WebHelpers.h"
#include "support/FixtureHttpServer.h"

namespace {

const std::string kGbkChinese = "\xD6\xD0\xCE\xC4";  // "中文" in GBK

// Keeps a plain text body but puts in the given status code and reason phrase.
FixtureResponse WithStatus(int status, std::string reason, std::string body) {
    FixtureResponse r = FixtureResponse::Text(std::move(body));
    r.status = status;
    r.reason = std::move(reason);
    return r;
}

}  // namespace

TEST(FetchPageText, GivesTheDecodedBodyOrWhatArrivedOrNothing) {
    FixtureHttpServer server;
    server.Route("/gbk", FixtureResponse::Text("<p>" + kGbkChinese + "</p>"));
    FixtureResponse cut = FixtureResponse::Text("<html>" + kGbkChinese + std::string(3000, 'x'));
    // The link breaks after 10 bytes: six for "<html>" and four for the GBK pair, so exactly
    // those, decoded, are expected back.
    cut.breakAfter = 10;
    server.Route("/cut", cut);
    server.Route("/missing", WithStatus(404, "Not Found", "sorry"));
    server.Route("/moved", FixtureResponse::Redirect("/gbk"));

    EXPECT_EQ(FetchPageText(server.Url("/gbk")), "<p>中文</p>");
    EXPECT_EQ(FetchPageText(server.Url("/cut")), "<html>中文");
    EXPECT_EQ(FetchPageText(server.Url("/missing")), "sorry");  // the server's page, whatever its status
    EXPECT_EQ(FetchPageText(server.Url("/moved")), "<p>中文</p>");
    // A refused connection gives empty text, and so does an empty address.
    EXPECT_EQ(FetchPageText("http://127.0.0.1:" + std::to_string(FixtureHttpServer::RefusedPort()) + "/"), "");
    EXPECT_EQ(FetchPageText(""), "");
    // The first request the server saw was the /gbk fetch.
    EXPECT_EQ(server.Requests().at(0).Header("user-agent"), "htmlcopy 0.4b");
}

TEST(FetchPageText, BadPagesGiveAClearResult) {
    FixtureHttpServer server;
    std::string big(7 * 1024 * 1024, 'a');  // under the pages' ceiling of 8 MB
    // Overwriting the first four bytes keeps the size, and decoding turns those four bytes into
    // six UTF-8 bytes, hence the size check: size minus 4 plus 6.
    big.replace(0, kGbkChinese.size(), kGbkChinese);
    server.Route("/big", FixtureResponse::Text(big));
    // At 9 MB the body is over the ceiling, so the result is empty, not a cut page.
    server.Route("/huge", FixtureResponse::Text(std::string(9 * 1024 * 1024, 'h')));
    // Bytes that are not valid GBK must still give valid UTF-8, with the text around them kept.
    server.Route("/notgbk", FixtureResponse::Text("ok\x81\x20"
                                                  "end\xFF"));

    const std::string page = FetchPageText(server.Url("/big"));
    EXPECT_EQ(page.size(), big.size() - kGbkChinese.size() + std::string("中文").size());
    EXPECT_EQ(page.substr(0, 6), "中文");
    EXPECT_EQ(FetchPageText(server.Url("/huge")), "");

    const std::string broken = FetchPageText(server.Url("/notgbk"));
    EXPECT_TRUE(IsValidUtf8(broken));
    EXPECT_EQ(broken.substr(0, 2), "ok");
    EXPECT_NE(broken.find("end"), std::string::npos);
}

// A page that crawls, stalls or never ends is no page: both fetches give their failure value once
// a bound is hit, never the part that arrived. The bounds are made small here.
TEST(FetchBounds, PageAndLyricsSearchFetchesFailAtTheirDeadlineAndCeiling) {
    FixtureHttpServer server;
    // 10 bytes of timestamp plus 3990 make 4000, which is exactly the ceiling used below, so the
    // /within page is at the limit and still passes.
    const std::string text = "[00:01.00]" + std::string(3990, 'x');  // 4000 bytes
    FixtureResponse crawl = FixtureResponse::Text(text);             // 4 bytes per 100 ms: 100 s
    crawl.chunkSize = 4;
    crawl.chunkDelayMs = 100;
    server.Route("/crawl", crawl);
    FixtureResponse stall = FixtureResponse::Text(text);
    stall.stallAfter = 50;
    server.Route("/stall", stall);
    // Without a Content-Length the size is known only while reading, so the ceiling has to stop
    // the read partway; 3 MB is far over it.
    FixtureResponse endless = FixtureResponse::Text(std::string(3 << 20, 'e'));
    endless.sendContentLength = false;
    server.Route("/endless", endless);
    // Two copies make 8000 bytes, announced up front and over the 4000 ceiling.
    server.Route("/announced-too-large", FixtureResponse::Text(text + text));
    server.Route("/within", FixtureResponse::Text(text));

    const FetchBounds small{800, 4000};
    struct Case {
        std::string path;
        bool fails;
    };
    for (const Case& c : {Case{"/crawl", true}, Case{"/stall", true}, Case{"/endless", true},
                          Case{"/announced-too-large", true}, Case{"/within", false}}) {
        SCOPED_TRACE(c.path);
        const std::string expected = c.fails ? "" : text;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(FetchPageText(server.Url(c.path), small), expected);
        EXPECT_EQ(FetchHttpText(server.Url(c.path), small), expected);
        // Eight seconds is far below the 100 s the crawl would take, so passing shows each bound
        // cut the fetch short.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    }
}

TEST(FetchHttpText, FollowsTheStatusRules) {
    FixtureHttpServer server;
    server.Route("/lrc", FixtureResponse::Text("[00:01.00]" + kGbkChinese));
    server.Route("/moved", FixtureResponse::Redirect("/lrc"));
    // The body is 12 bytes with a NUL in the middle; the text ends at the NUL.
    server.Route("/nul", FixtureResponse::Text(std::string("before\0after", 12)));
    server.Route("/401", WithStatus(401, "Unauthorized", "no"));
    server.Route("/407", WithStatus(407, "Proxy Authentication Required", "no"));
    server.Route("/204", WithStatus(204, "No Content", ""));

    EXPECT_EQ(FetchHttpText(server.Url("/lrc")), "[00:01.00]中文");
    EXPECT_EQ(FetchHttpText(server.Url("/moved")), "[00:01.00]中文");
    EXPECT_EQ(FetchHttpText(server.Url("/nul")), "before");
    EXPECT_EQ(FetchHttpText(server.Url("/401")), "");
    EXPECT_EQ(FetchHttpText(server.Url("/407")), "");
    EXPECT_EQ(FetchHttpText(server.Url("/204")), "");
    EXPECT_EQ(FetchHttpText("http://127.0.0.1:" + std::to_string(FixtureHttpServer::RefusedPort()) + "/"), "");

    const FixtureRequest first = server.Requests().at(0);
    EXPECT_EQ(first.Header("user-agent"), "Mozilla/4.0 (compatible; ICS)");
    // FetchHttpText sends HTTP/1.0 with a user agent of its own, different from FetchPageText's.
    EXPECT_EQ(first.version, "HTTP/1.0");
}

TEST(FetchHttpText, RaisesWithReasonAndStatusFrom400On) {
    FixtureHttpServer server;
    server.Route("/gone", WithStatus(404, "Lyrics Not Here", "page"));
    server.Route("/broken", WithStatus(500, "Internal Server Error", "oops"));
    // For each error the status and reason must be on the exception, and both must appear in
    // what().
    for (const auto& [path, status, reason] :
         {std::tuple{"/gone", 404, "Lyrics Not Here"}, std::tuple{"/broken", 500, "Internal Server Error"}}) {
        try {
            FetchHttpText(server.Url(path));
            ADD_FAILURE() << path << " did not raise";
        } catch (const HttpStatusError& e) {
            EXPECT_EQ(e.Status, status);
            EXPECT_EQ(e.Reason, reason);
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos);
            EXPECT_NE(std::string(e.what()).find(std::to_string(status)), std::string::npos);
        }
    }
}
