#pragma once
// A small HTTP/1.x server on 127.0.0.1 for tests, on a port the system picks. It serves the routes a
// test gives it and can misbehave on purpose: any status with any reason phrase, redirects, a body
// that breaks off, a stall that holds the connection open, no Content-Length, a slow body, a
// generated body of any size, a mirror that serves "Range: bytes=N-" (Ranged) or ignores it (Text).
// Every response closes its connection. Requests are recorded for inspection.
//
//   FixtureHttpServer server;
//   server.Route("/page", FixtureResponse::Text("hello"));
//   server.Route("/old", FixtureResponse::Redirect(server.Url("/page")));
//   FixtureResponse gone; gone.status = 404; gone.reason = "Gone Fishing";
//   server.Route("/gone", gone);
//   server.Route("/echo", [](const FixtureRequest& r) { return FixtureResponse::Text(r.Header("user-agent")); });
//   ... fetch server.Url("/page") ...
//   server.Requests();   // what arrived, in order
//
// Unknown paths give 404 "Not Found". The destructor stops the server and releases stalled connections.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct FixtureRequest {
    std::string method;                          // "GET", "HEAD", ...
    std::string target;                          // as sent: path and query
    std::string path;                            // target without the query
    std::string query;                           // after "?", without it
    std::string version;                         // "HTTP/1.0" or "HTTP/1.1"
    std::map<std::string, std::string> headers;  // names in lower case
    std::string Header(const std::string& lowerName) const;
};

struct FixtureResponse {
    static constexpr size_t kWhole = static_cast<size_t>(-1);

    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool sendContentLength = true;   // false: the body ends when the connection closes
    long long announcedLength = -1;  // Content-Length to announce instead of the body's size
    size_t breakAfter = kWhole;      // close the connection after this many body bytes
    size_t stallAfter = kWhole;      // stop sending after this many body bytes and keep the
                                     // connection open until the client leaves or the server stops
    size_t chunkSize = 64 * 1024;    // bytes per write of the body
    int chunkDelayMs = 0;            // pause after each write (a slow sender)
    size_t generatedBodySize = 0;    // when set, the body is this many bytes of GeneratedByte,
                                     // made while sending (a large body held nowhere); `body` unused

    // The byte at `offset` of a generated body; a misplaced or repeated stretch shows.
    static char GeneratedByte(size_t offset);

    static FixtureResponse Text(std::string body, std::string contentType = "text/html");
    static FixtureResponse Redirect(std::string location, int status = 302);
    // A mirror that honours "Range: bytes=N-": 206 with the rest of `body` and its Content-Range;
    // the whole body with 200 when the request asks for no range, 416 for a start past the end.
    static FixtureResponse Ranged(const FixtureRequest& request, const std::string& body);
};

class FixtureHttpServer {
public:
    using Handler = std::function<FixtureResponse(const FixtureRequest&)>;

    FixtureHttpServer();  // listening at once
    ~FixtureHttpServer();
    FixtureHttpServer(const FixtureHttpServer&) = delete;
    FixtureHttpServer& operator=(const FixtureHttpServer&) = delete;

    // Routes match the path exactly (the query is not part of it). Thread-safe; a later route
    // for the same path replaces the earlier one.
    void Route(const std::string& path, Handler handler);
    void Route(const std::string& path, FixtureResponse response);

    int Port() const;
    std::string Host() const;                        // "127.0.0.1:<port>"
    std::string Url(const std::string& path) const;  // "http://127.0.0.1:<port><path>"
    std::vector<FixtureRequest> Requests() const;

    // A port on 127.0.0.1 where nothing listens (bound once, then released).
    static int RefusedPort();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
