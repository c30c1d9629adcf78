/*
 * Runs HttpClient against a local FixtureHttpServer that records every request it receives, so
 * each test checks both what the client sent and what HttpResult reports. The tests cover agent,
 * Accept and Range headers, GBK percent-encoding of query text, status and length reporting, HEAD,
 * the redirect limit, abort and hold from another thread, and the total deadline and body ceiling.
 * They also cover proxy selection. The proxy setting is static on HttpClient, so the
 * HttpClientProxy fixture clears it in TearDown to keep it from leaking into later tests. Tests
 * that run Perform on a std::async thread share atomic counters with the test thread and poll them
 * through Eventually.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "platform/HttpClient.h"
#include "support/FixtureHttpServer.h"
#include "support/ScopedEnv.h"
#include "support/Socks5Proxy.h"

using namespace std::chrono_literals;

namespace {

// Only the URL is set; every other field keeps its HttpRequest default, so a plain GET uses the
// default agent and HTTP/1.1.
HttpRequest Get(const std::string& url) {
    HttpRequest r;
    r.url = url;
    return r;
}

// Checks the condition every 10 ms until it holds or the limit passes, and returns false on
// time-out so the caller's ASSERT fails instead of the test hanging.
template <class F>
bool Eventually(F condition, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

}  // namespace

TEST(HttpClient, SendsTheAgentsAcceptHeaderVersionAndRange) {
    FixtureHttpServer server;
    server.Route("/p", FixtureResponse::Text("x"));

    // The first request turns on HTTP/1.0 and a range from byte zero under the default agent; the
    // second only switches the agent, so the recorded requests differ by index.
    HttpRequest ics = Get(server.Url("/p"));
    ics.http10 = true;
    ics.rangeFromZero = true;
    EXPECT_TRUE(HttpClient().Perform(ics).transportOk);
    HttpRequest htmlcopy = Get(server.Url("/p"));
    htmlcopy.agent = HttpRequest::Agent::HtmlCopy;
    EXPECT_TRUE(HttpClient().Perform(htmlcopy).transportOk);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("user-agent"), "Mozilla/4.0 (compatible; ICS)");
    EXPECT_EQ(requests[0].Header("accept"), "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    EXPECT_EQ(requests[0].version, "HTTP/1.0");
    EXPECT_EQ(requests[0].Header("range"), "bytes=0-");
    EXPECT_EQ(requests[1].Header("user-agent"), "htmlcopy 0.4b");
    EXPECT_EQ(requests[1].version, "HTTP/1.1");
    EXPECT_EQ(requests[1].Header("range"), "");
}

TEST(HttpClient, EncodesBlanksAndChineseAsGbkBytes) {
    FixtureHttpServer server;
    server.Route("/m", FixtureResponse::Text("x"));
    // The query holds a space and Chinese text; these must go out as percent-encoded GBK bytes,
    // not UTF-8, while the ASCII letters, = and & pass through unchanged.
    EXPECT_TRUE(HttpClient().Perform(Get(server.Url("/m?word=刘 德华&lm=0"))).transportOk);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/m?word=%C1%F5%20%B5%C2%BB%AA&lm=0");
}

TEST(HttpClient, ReportsStatusReasonAndAnnouncedLength) {
    FixtureHttpServer server;
    FixtureResponse teapot = FixtureResponse::Text("short and stout");
    teapot.status = 418;
    teapot.reason = "I Am A Teapot";
    server.Route("/teapot", teapot);
    FixtureResponse unannounced = FixtureResponse::Text("no length here");
    unannounced.sendContentLength = false;
    server.Route("/nolength", unannounced);

    // The second case has no Content-Length header, so both contentLength and the onDocBegin
    // length are expected to be -1.
    struct Case {
        std::string path;
        int status;
        std::string reason;
        long long length;
        std::string body;
    };
    for (const Case& c : {Case{"/teapot", 418, "I Am A Teapot", 15, "short and stout"},
                          Case{"/nolength", 200, "OK", -1, "no length here"}}) {
        HttpClient client;
        // Starting at -2 keeps a callback that never ran distinguishable from both expected
        // lengths, 15 and -1.
        long long announced = -2;
        client.onDocBegin = [&](int, const std::string&, long long length) { announced = length; };
        const HttpResult r = client.Perform(Get(server.Url(c.path)));
        EXPECT_TRUE(r.transportOk) << c.path << r.error;
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.reason, c.reason) << c.path;
        EXPECT_EQ(r.contentLength, c.length) << c.path;
        EXPECT_EQ(announced, c.length) << c.path;
        EXPECT_EQ(r.body, c.body) << c.path;
    }
}

TEST(HttpClient, HeadAsksForNoBody) {
    FixtureHttpServer server;
    server.Route("/song.mp3", FixtureResponse::Text(std::string(5000, 's')));
    HttpRequest head = Get(server.Url("/song.mp3"));
    // The method becomes HEAD; contentLength still comes from the header, 5000, while the body
    // stays empty.
    head.head = true;
    const HttpResult r = HttpClient().Perform(head);
    EXPECT_TRUE(r.transportOk) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentLength, 5000);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(server.Requests().at(0).method, "HEAD");
}

TEST(HttpClient, FollowsRedirectsUpToTheLimitReportingEachLocation) {
    FixtureHttpServer server;
    // /hop/N redirects to /hop/N-1; /hop/0 is the page. A relative location counts too.
    for (int n = 1; n <= 6; ++n)
        server.Route("/hop/" + std::to_string(n), FixtureResponse::Redirect("/hop/" + std::to_string(n - 1)));
    server.Route("/hop/0", FixtureResponse::Text("arrived"));

    // Starting at /hop/5 takes five redirects, which are followed; the server sends relative
    // locations, but onRedirect receives full URLs, from /hop/4 through /hop/0.
    HttpClient five;
    std::vector<std::string> locations;
    std::string delivered;
    five.onRedirect = [&](const std::string& location) { locations.push_back(location); };
    five.onData = [&](const char* data, size_t size) {
        delivered.append(data, size);
        return true;
    };
    const HttpResult ok = five.Perform(Get(server.Url("/hop/5")));
    EXPECT_TRUE(ok.transportOk) << ok.error;
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(delivered, "arrived");  // the bodies of the redirects are not delivered
    ASSERT_EQ(locations.size(), 5u);
    EXPECT_EQ(locations.front(), server.Url("/hop/4"));
    EXPECT_EQ(locations.back(), server.Url("/hop/0"));

    // Six redirects exceed the limit: the result is a transport failure with an error text, not an
    // abort.
    const HttpResult tooMany = HttpClient().Perform(Get(server.Url("/hop/6")));
    EXPECT_FALSE(tooMany.transportOk);
    EXPECT_FALSE(tooMany.aborted);
    EXPECT_FALSE(tooMany.error.empty());
}

TEST(HttpClient, NeverUsesTheEnvironmentsProxy) {
    FixtureHttpServer proxy;
    FixtureHttpServer server;
    server.Route("/direct", FixtureResponse::Text("direct"));
    // Every common proxy variable points at a recording server, which must receive nothing.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy", "ALL_PROXY"})
        setenv(name, proxy.Url("").c_str(), 1);
    const HttpResult r = HttpClient().Perform(Get(server.Url("/direct")));
    // The variables are removed right after Perform and before the checks, so a failed expectation
    // cannot leave them set for other tests.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy", "ALL_PROXY"}) unsetenv(name);
    EXPECT_TRUE(r.transportOk) << r.error;
    EXPECT_EQ(r.body, "direct");
    EXPECT_TRUE(proxy.Requests().empty());
}

TEST(HttpClient, AbortEndsAStalledTransferAtOnce) {
    FixtureHttpServer server;
    FixtureResponse stall = FixtureResponse::Text(std::string(100000, 'a'));
    // The server sends the first 1000 bytes and then stops without closing the connection.
    stall.stallAfter = 1000;
    server.Route("/stall", stall);

    HttpClient client;
    std::atomic<size_t> received{0};
    client.onData = [&](const char*, size_t size) {
        received += size;
        return true;
    };
    auto done = std::async(std::launch::async, [&] { return client.Perform(Get(server.Url("/stall"))); });
    // Waiting for all 1000 bytes makes the abort land while the transfer is blocked waiting for
    // more data.
    ASSERT_TRUE(Eventually([&] { return received >= 1000; }));
    const auto abortedAt = std::chrono::steady_clock::now();
    client.Abort();
    // The low-speed time-out is a minute away; only the abort can end it this soon.
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - abortedAt, 10s);
    const HttpResult r = done.get();
    EXPECT_TRUE(r.aborted);
    EXPECT_FALSE(r.transportOk);

    EXPECT_TRUE(client.Perform(Get(server.Url("/stall"))).aborted);  // an aborted client stays aborted
}

TEST(HttpClient, HoldDeliversNothingUntilReleasedAndAbortWakesIt) {
    FixtureHttpServer server;
    // 4 << 20 is 4194304 bytes, so the transfer cannot finish within the first data callback.
    server.Route("/song", FixtureResponse::Text(std::string(4 << 20, 'b')));

    // Held after the first chunk, for longer than the low-speed time-out: nothing more arrives,
    // the transfer does not time out, and it completes once released.
    HttpClient client;
    std::atomic<size_t> received{0};
    client.onData = [&](const char*, size_t size) {
        // The hold is set from the transfer thread inside the first callback, so later chunks must
        // wait.
        if (received == 0) client.SetHold(true);
        received += size;
        return true;
    };
    HttpRequest request = Get(server.Url("/song"));
    // The one-second low-speed limit is shorter than the 2.5 s hold below, so a held transfer that
    // still timed out would fail here.
    request.lowSpeedSeconds = 1;
    auto done = std::async(std::launch::async, [&] { return client.Perform(request); });
    ASSERT_TRUE(Eventually([&] { return received > 0; }));
    const size_t atHold = received;
    std::this_thread::sleep_for(2500ms);
    // No bytes arrived during the hold and Perform has not returned.
    EXPECT_EQ(received, atHold);
    EXPECT_EQ(done.wait_for(0s), std::future_status::timeout);
    client.SetHold(false);
    ASSERT_EQ(done.wait_for(20s), std::future_status::ready);
    const HttpResult r = done.get();
    EXPECT_TRUE(r.transportOk) << r.error;
    EXPECT_EQ(received, size_t{4 << 20});

    HttpClient held;
    // The hold is set before Perform starts; Abort must still wake the transfer.
    held.SetHold(true);
    auto heldDone = std::async(std::launch::async, [&] { return held.Perform(Get(server.Url("/song"))); });
    std::this_thread::sleep_for(300ms);
    held.Abort();
    ASSERT_EQ(heldDone.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(heldDone.get().aborted);
}

TEST(HttpClient, DataCallbackRefusalAbortsAndRefusedPortFails) {
    FixtureHttpServer server;
    server.Route("/big", FixtureResponse::Text(std::string(200000, 'c')));
    HttpClient client;
    // Returning false from onData stops the transfer, and Perform reports it as aborted.
    client.onData = [](const char*, size_t) { return false; };
    EXPECT_TRUE(client.Perform(Get(server.Url("/big"))).aborted);

    const HttpResult refused =
        HttpClient().Perform(Get("http://127.0.0.1:" + std::to_string(FixtureHttpServer::RefusedPort()) + "/"));
    EXPECT_FALSE(refused.transportOk);
    EXPECT_FALSE(refused.aborted);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.empty());
}

TEST(HttpClient, BodyThatBreaksOffKeepsWhatArrived) {
    FixtureHttpServer server;
    FixtureResponse cut = FixtureResponse::Text(std::string(4000, 'd'));
    // The server closes after 1500 of the 4000 announced bytes; the result keeps status, announced
    // length and the partial body, with transportOk false.
    cut.breakAfter = 1500;
    server.Route("/cut", cut);
    const HttpResult r = HttpClient().Perform(Get(server.Url("/cut")));
    EXPECT_FALSE(r.transportOk);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentLength, 4000);
    EXPECT_EQ(r.body, std::string(1500, 'd'));
}

TEST(HttpClient, TotalDeadlineAndBodyCeilingEndTheTransferAndSayWhich) {
    FixtureHttpServer server;
    // 400 bytes at 3 bytes per 100 ms need about 13 s, far past the 700 ms total deadline.
    FixtureResponse crawl = FixtureResponse::Text(std::string(400, 'c'));  // 3 bytes per 100 ms: 13 s
    crawl.chunkSize = 3;
    crawl.chunkDelayMs = 100;
    server.Route("/crawl", crawl);
    server.Route("/crawl-after-redirect", FixtureResponse::Redirect("/crawl"));
    FixtureResponse stall = FixtureResponse::Text(std::string(3000, 's'));
    stall.stallAfter = 100;
    server.Route("/stall", stall);
    server.Route("/announced", FixtureResponse::Text(std::string(5000, 'a')));
    FixtureResponse endless = FixtureResponse::Text(std::string(4 << 20, 'e'));  // no length: ends when it closes
    endless.sendContentLength = false;
    server.Route("/endless", endless);
    server.Route("/exact", FixtureResponse::Text(std::string(4096, 'x')));

    using Bound = HttpResult::Bound;
    struct Case {
        std::string path;
        bool streamed;
        Bound bound;
        std::string errorWord;
    };
    // /announced sends 5000 bytes and /endless sends 4 MiB without a length, both above the
    // 4096-byte ceiling, while /exact sends exactly 4096 and must pass, so the ceiling is
    // inclusive.
    for (const Case& c :
         {Case{"/crawl", false, Bound::TotalTime, "time-out"},
          Case{"/crawl-after-redirect", false, Bound::TotalTime, "time-out"},
          Case{"/stall", false, Bound::TotalTime, "time-out"}, Case{"/announced", false, Bound::BodySize, "ceiling"},
          Case{"/endless", false, Bound::BodySize, "ceiling"}, Case{"/endless", true, Bound::BodySize, "ceiling"},
          Case{"/exact", false, Bound::None, ""}}) {
        SCOPED_TRACE(c.path + (c.streamed ? " streamed" : ""));
        HttpRequest request = Get(server.Url(c.path));
        request.totalTimeoutMs = 700;
        request.maxBodyBytes = 4096;
        HttpClient client;
        size_t delivered = 0;
        if (c.streamed)
            client.onData = [&](const char*, size_t size) {
                delivered += size;
                return true;
            };
        const auto start = std::chrono::steady_clock::now();
        const HttpResult r = client.Perform(request);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        EXPECT_EQ(r.boundHit, c.bound);
        // transportOk holds only when no bound was hit; with Bound::None the error word is empty,
        // which find always locates.
        EXPECT_EQ(r.transportOk, c.bound == Bound::None) << r.error;
        EXPECT_NE(r.error.find(c.errorWord), std::string::npos) << r.error;
        // Bytes kept in the body plus bytes handed to onData never exceed the ceiling, whether the
        // transfer was buffered or streamed.
        EXPECT_LE(r.body.size() + delivered, 4096u);
        if (c.bound == Bound::None) {
            EXPECT_EQ(r.body, std::string(4096, 'x'));
        }
    }
}

// The user's proxy carries every request, with its credentials when it needs them; switched off,
// requests go direct even with the environment's proxy variables set.
class HttpClientProxy : public ::testing::Test {
protected:
    // A default HttpProxy has use unset, which puts the shared static setting back to direct
    // connections.
    void TearDown() override { HttpClient::SetProxy({}); }

    // Builds an enabled proxy; needPassword is set only when a user name is given.
    static HttpProxy Proxy(const std::string& host, int port, const std::string& user = {},
                           const std::string& password = {}) {
        HttpProxy p;
        p.use = true;
        p.host = host;
        p.port = port;
        p.needPassword = !user.empty();
        p.userName = user;
        p.password = password;
        return p;
    }

    FixtureHttpServer origin;
    void SetUp() override { origin.Route("/song", FixtureResponse::Text("direct")); }
};

TEST_F(HttpClientProxy, HttpProxyTakesEveryRequestWithOrWithoutCredentials) {
    FixtureHttpServer proxy;
    const std::string target = origin.Url("/song");
    // The route key is the origin's absolute URL, the request target a client sends through an
    // HTTP proxy; the reply echoes the Proxy-Authorization header it received.
    proxy.Route(target, [](const FixtureRequest& r) {
        return FixtureResponse::Text("via proxy " + r.Header("proxy-authorization"));
    });
    const struct {
        std::string user, password, body;
    } cases[] = {
        {"", "", "via proxy "},
        {"user", "secret", "via proxy Basic dXNlcjpzZWNyZXQ="},
    };
    for (const auto& c : cases) {
        HttpClient::SetProxy(Proxy("127.0.0.1", proxy.Port(), c.user, c.password));
        const HttpResult result = HttpClient().Perform(Get(target));
        EXPECT_TRUE(result.transportOk) << result.error;
        EXPECT_EQ(result.body, c.body);
    }
    // The origin is never contacted directly, and both requests went through the proxy.
    EXPECT_EQ(origin.Requests().size(), 0u);
    ASSERT_EQ(proxy.Requests().size(), 2u);
    EXPECT_EQ(proxy.Requests()[0].target, target);
}

TEST_F(HttpClientProxy, Socks5ProxyRelaysAndChecksItsLogin) {
    Socks5Proxy socks("user", "secret");
    HttpClient::SetProxy(Proxy("socks5://127.0.0.1", socks.Port(), "user", "secret"));
    HttpResult result = HttpClient().Perform(Get(origin.Url("/song")));
    EXPECT_EQ(result.body, "direct");
    EXPECT_EQ(socks.Connections(), 1);
    EXPECT_EQ(origin.Requests().size(), 1u);

    // With the wrong password the relay counts one refusal, and the origin still has only its
    // first request.
    HttpClient::SetProxy(Proxy("socks5://127.0.0.1", socks.Port(), "user", "wrong"));
    result = HttpClient().Perform(Get(origin.Url("/song")));
    EXPECT_FALSE(result.transportOk);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(socks.Refused(), 1);
    EXPECT_EQ(origin.Requests().size(), 1u);
}

TEST_F(HttpClientProxy, RefusingProxyFailsWithItsReasonAndOffMeansDirect) {
    // A proxy on a refused port makes the request fail without falling back to a direct
    // connection.
    HttpClient::SetProxy(Proxy("127.0.0.1", FixtureHttpServer::RefusedPort()));
    const HttpResult refused = HttpClient().Perform(Get(origin.Url("/song")));
    EXPECT_FALSE(refused.transportOk);
    EXPECT_FALSE(refused.error.empty());
    EXPECT_EQ(origin.Requests().size(), 0u);

    FixtureHttpServer environmentProxy;
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(environmentProxy.Port());
    // Proxy variables point at another recording server while the user's proxy is switched off;
    // the request must still go direct.
    ScopedEnv http("http_proxy", proxyUrl.c_str()), all("ALL_PROXY", proxyUrl.c_str());
    HttpClient::SetProxy({});
    EXPECT_EQ(HttpClient().Perform(Get(origin.Url("/song"))).body, "direct");
    EXPECT_EQ(environmentProxy.Requests().size(), 0u);
}
