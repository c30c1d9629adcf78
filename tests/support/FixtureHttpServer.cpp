/*
 * Serves test HTTP on loopback: an accept thread starts a thread per connection, which reads the
 * request head, records it, finds the handler for its exact path and writes the response its
 * FixtureResponse fields describe. Routes, recorded requests, open sockets and connection threads
 * share one mutex, while the stop flag is atomic and read without it.
 */
#include "support/FixtureHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

// Header names are stored through this, so Header must be asked with a lower-case name.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Binds port 0 so the kernel picks a free one, then reads it back with getsockname into `port`;
// throws when the socket cannot be made or bound.
int BindLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("fixture server: socket failed");
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw std::runtime_error("fixture server: bind failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// Repeats send until every byte went out; MSG_NOSIGNAL turns a peer that has gone into a false
// return instead of SIGPIPE.
bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string FixtureRequest::Header(const std::string& lowerName) const {
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

// For example offset 65536 gives (65536 % 251) ^ 1, which is 25 ^ 1, so 24.
char FixtureResponse::GeneratedByte(size_t offset) {
    // Period 251 within a 64 KB block, and each block differs from its neighbours.
    return static_cast<char>((offset % 251) ^ ((offset >> 16) & 0xff));
}

FixtureResponse FixtureResponse::Text(std::string body, std::string contentType) {
    FixtureResponse r;
    r.body = std::move(body);
    r.headers.emplace_back("Content-Type", std::move(contentType));
    return r;
}

// Any status other than 301 gets the reason Found, so a 307 goes out as "307 Found".
FixtureResponse FixtureResponse::Redirect(std::string location, int status) {
    FixtureResponse r;
    r.status = status;
    r.reason = status == 301 ? "Moved Permanently" : "Found";
    r.headers.emplace_back("Location", std::move(location));
    r.body = "moved";
    return r;
}

FixtureResponse FixtureResponse::Ranged(const FixtureRequest& request, const std::string& body) {
    const std::string range = request.Header("range");
    const std::string prefix = "bytes=";
    // An absent header fails the prefix test before back() is read; a closed range such as
    // "bytes=0-99" also falls back to the whole body with 200.
    if (range.compare(0, prefix.size(), prefix) != 0 || range.back() != '-') return Text(body, "audio/mpeg");
    const size_t from = std::stoul(range.substr(prefix.size()));
    FixtureResponse r;
    if (from >= body.size()) {
        r.status = 416;
        r.reason = "Range Not Satisfiable";
        r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(body.size()));
        return r;
    }
    r.status = 206;
    r.reason = "Partial Content";
    r.headers.emplace_back("Content-Type", "audio/mpeg");
    r.headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) +
                                                "/" + std::to_string(body.size()));
    r.body = body.substr(from);
    return r;
}

struct FixtureHttpServer::Impl {
    int listenFd = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptThread;

    mutable std::mutex mutex;  // guards everything below
    std::map<std::string, Handler> routes;
    std::vector<FixtureRequest> requests;
    std::set<int> openFds;
    std::vector<std::thread> connectionThreads;

    // The 100 ms poll bounds how long a stop waits; each socket enters openFds under the mutex
    // before its thread starts, so the destructor cannot miss it.
    void AcceptLoop() {
        while (!stopping) {
            pollfd p{listenFd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard lock(mutex);
            openFds.insert(fd);
            connectionThreads.emplace_back([this, fd] { Serve(fd); });
        }
    }

    // Reads up to the end of the request head; the request body, if any, is not needed by any route.
    bool ReadRequest(int fd, FixtureRequest& request) {
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            // Gives up on a head past 1 MiB, or when the peer closes or fails before the blank
            // line.
            if (head.size() > 1 << 20) return false;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            head.append(buf, static_cast<size_t>(n));
        }
        // Anything read after the blank line, such as a body, is dropped here.
        head.resize(head.find("\r\n\r\n"));
        size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        // Splits at the first and last space: "GET /a?b=1 HTTP/1.1" gives method GET, target
        // "/a?b=1" and version HTTP/1.1; a line with fewer than two spaces is rejected.
        const size_t sp1 = requestLine.find(' ');
        const size_t sp2 = requestLine.rfind(' ');
        if (sp1 == std::string::npos || sp2 == sp1) return false;
        request.method = requestLine.substr(0, sp1);
        request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        request.version = requestLine.substr(sp2 + 1);
        const size_t q = request.target.find('?');
        request.path = request.target.substr(0, q);
        request.query = q == std::string::npos ? std::string() : request.target.substr(q + 1);
        // Each later line with a colon becomes a header; lines without one are skipped, and a
        // repeated name keeps its last value.
        while (lineEnd != std::string::npos) {
            const size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line =
                head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
                request.headers[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
        }
        return true;
    }

    // Holds the connection open until the client goes away or the server stops.
    void Stall(int fd) {
        // Polls in 50 ms steps so a stop is noticed; whatever the client sends is read and
        // discarded, and a zero or failed read means it left.
        char buf[512];
        while (!stopping) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0) return;
        }
    }

    void Respond(int fd, const FixtureRequest& request, const FixtureResponse& r) {
        std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\n";
        for (const auto& [name, value] : r.headers) head += name + ": " + value + "\r\n";
        // When generatedBodySize is set it is the body size and `body` is ignored.
        const size_t bodySize = r.generatedBodySize > 0 ? r.generatedBodySize : r.body.size();
        // A nonnegative announcedLength replaces the real size, so announcing 1000 for a 10-byte
        // body makes the body end short.
        if (r.sendContentLength)
            head += "Content-Length: " +
                    std::to_string(r.announcedLength >= 0 ? r.announcedLength : static_cast<long long>(bodySize)) +
                    "\r\n";
        head += "Connection: close\r\n\r\n";
        if (!SendAll(fd, head.data(), head.size())) return;
        if (request.method == "HEAD") return;

        // Sending stops at the smallest of the three: a 100-byte body with breakAfter 40 sends 40
        // bytes, and Serve then closes the connection.
        const size_t limit = std::min({bodySize, r.breakAfter, r.stallAfter});
        const size_t chunk = std::max<size_t>(1, r.chunkSize);
        std::string generated;
        for (size_t sent = 0; sent < limit && !stopping;) {
            const size_t n = std::min(chunk, limit - sent);
            const char* data = r.body.data() + sent;
            if (r.generatedBodySize > 0) {
                generated.resize(n);
                // Generated bytes are indexed by their absolute offset, so the chunk size does not
                // change the content.
                for (size_t i = 0; i < n; ++i) generated[i] = FixtureResponse::GeneratedByte(sent + i);
                data = generated.data();
            }
            if (!SendAll(fd, data, n)) return;
            sent += n;
            if (r.chunkDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.chunkDelayMs));
        }
        // Stalls only when a stall was asked for and comes no later than the break: stallAfter 5
        // with breakAfter 10 stalls after 5 bytes, the reverse closes after 5.
        if (r.stallAfter != FixtureResponse::kWhole && r.stallAfter <= r.breakAfter) Stall(fd);
    }

    void Serve(int fd) {
        FixtureRequest request;
        // A request that cannot be read is neither recorded nor answered; the socket is just
        // closed.
        if (ReadRequest(fd, request)) {
            Handler handler;
            {
                // The request is recorded before the handler runs, and the handler is called
                // outside the lock so it may call Route or Requests.
                std::lock_guard lock(mutex);
                requests.push_back(request);
                const auto it = routes.find(request.path);
                if (it != routes.end()) handler = it->second;
            }
            FixtureResponse response;
            if (handler) {
                response = handler(request);
            } else {
                response = FixtureResponse::Text("not found");
                response.status = 404;
                response.reason = "Not Found";
            }
            Respond(fd, request, response);
        }
        // Removing the socket from openFds and closing it under the lock keeps the destructor from
        // shutting down a descriptor number already reused.
        std::lock_guard lock(mutex);
        openFds.erase(fd);
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
};

// Throws when the socket cannot be made, bound or put to listening; the accept thread starts only
// once the socket listens.
FixtureHttpServer::FixtureHttpServer() : d(std::make_unique<Impl>()) {
    d->listenFd = BindLoopback(d->port);
    if (::listen(d->listenFd, 64) != 0) {
        ::close(d->listenFd);
        throw std::runtime_error("fixture server: listen failed");
    }
    d->acceptThread = std::thread([this] { d->AcceptLoop(); });
}

// Joining the accept thread first means no connection thread is added later; shutdown also ends
// connections held in Stall, and the threads are joined outside the lock because each Serve takes
// it as it ends.
FixtureHttpServer::~FixtureHttpServer() {
    d->stopping = true;
    d->acceptThread.join();
    ::close(d->listenFd);
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(d->mutex);
        for (int fd : d->openFds) ::shutdown(fd, SHUT_RDWR);  // wakes writers blocked on a full socket
        threads.swap(d->connectionThreads);
    }
    for (auto& t : threads) t.join();
}

void FixtureHttpServer::Route(const std::string& path, Handler handler) {
    std::lock_guard lock(d->mutex);
    d->routes[path] = std::move(handler);
}

void FixtureHttpServer::Route(const std::string& path, FixtureResponse response) {
    Route(path, [response = std::move(response)](const FixtureRequest&) { return response; });
}

int FixtureHttpServer::Port() const {
    return d->port;
}

std::string FixtureHttpServer::Host() const {
    return "127.0.0.1:" + std::to_string(d->port);
}

std::string FixtureHttpServer::Url(const std::string& path) const {
    return "http://" + Host() + path;
}

std::vector<FixtureRequest> FixtureHttpServer::Requests() const {
    std::lock_guard lock(d->mutex);
    return d->requests;
}

// The kernel-picked port is free again once closed, so connecting to it is refused until something
// else binds it.
int FixtureHttpServer::RefusedPort() {
    int port = 0;
    const int fd = BindLoopback(port);
    ::close(fd);
    return port;
}
