#pragma once
// HTTP over libcurl, one easy handle per Perform. Uses the proxy the user set (SetProxy), never one
// from the environment.
// URLs are sent through EncodeUrlForService, so blanks and non-ASCII characters reach the service
// as percent-encoded GB18030 bytes.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

struct HttpRequest {
    enum class Agent { HtmlCopy, Ics };  // "htmlcopy 0.4b" / "Mozilla/4.0 (compatible; ICS)" with its accept header
    std::string url;
    Agent agent = Agent::Ics;
    bool http10 = false;         // request version 1.0
    bool rangeFromZero = false;  // "Range: bytes=0-"
    long long resumeFrom = 0;    // > 0: "Range: bytes=N-" instead, to continue a body cut off earlier
    bool head = false;           // HEAD instead of GET
    int maxRedirects = 5;        // location changes followed; more is an error
    long connectTimeoutMs = 15000;
    long lowSpeedSeconds = 60;   // transport gives up after this long below 1 byte/s (0: never)
    long totalTimeoutMs = 0;     // the whole exchange, redirects included, ends by then (0: no deadline)
    long long maxBodyBytes = 0;  // a larger body (announced or received) ends the transfer (0: no ceiling)
};

// The proxy every request goes through. `host` is a name or address; written "socks5://host" it
// names a SOCKS5 proxy (names resolved by the proxy), else an HTTP proxy.
struct HttpProxy {
    bool use = false;
    std::string host;
    int port = 0;
    bool needPassword = false;
    std::string userName, password;
};

struct HttpResult {
    enum class Bound { None, TotalTime, BodySize };
    bool transportOk = false;  // false: could not connect, reset, time-out, aborted, too many redirects, a bound hit
    bool aborted = false;
    int status = 0;                // of the last response
    std::string reason;            // its reason phrase
    long long contentLength = -1;  // announced length of the last response, -1 when absent
    Bound boundHit = Bound::None;  // which of the request's bounds ended it (the body is then partial)
    std::string error;             // transport error text when !transportOk, naming the bound hit
    std::string body;              // only when no onData callback was set
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    // Called on the thread that runs Perform. Redirect responses are followed, not delivered:
    // onDocBegin and onData see only the final response.
    std::function<void(const std::string& location)> onRedirect;                              // each new location
    std::function<void(int status, const std::string& reason, long long length)> onDocBegin;  // final response headers
    std::function<bool(const char* data, size_t size)> onData;                                // false aborts
    // The final response's Content-Range, just before onDocBegin; not called when it has none.
    std::function<void(const std::string& contentRange)> onContentRange;
    HttpResult Perform(const HttpRequest& request);

    // Thread-safe; applies to every request started afterwards, of every client.
    static void SetProxy(const HttpProxy& proxy);

    // Thread-safe. Abort takes effect at once, even on a stalled connection, and for good: a later
    // Perform returns aborted without connecting.
    void Abort();
    // Cooperative hold: while held no data is delivered; the wait also wakes on Abort.
    void SetHold(bool hold);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
