/*
 * Runs a SOCKS5 proxy on a kernel-picked loopback port: an acceptor thread polls the listener and
 * starts a thread per client, which admits it, reads its CONNECT request, connects to the loopback
 * target and relays bytes both ways. Without a user name it asks for no authentication, otherwise
 * for that user and password. The counters are atomic so tests can read them while threads run.
 */
#include "support/Socks5Proxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

struct Socks5Proxy::Impl {
    std::string user, password;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> connections{0}, refused{0};
    std::thread acceptor;
    std::mutex mutex;
    std::vector<std::thread> relays;

    bool ReadExactly(int fd, void* data, size_t size) {
        auto* p = static_cast<unsigned char*>(data);
        while (size > 0) {
            const ssize_t n = ::recv(fd, p, size, 0);
            if (n <= 0) return false;
            p += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    // One send call; a short write counts as failure.
    static bool Send(int fd, const std::string& bytes) {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // Greeting and, when asked for, the user name and password. False: the client was turned away
    // (counted as refused when it was the proxy's own answer).
    bool Admit(int fd) {
        unsigned char head[2];
        // The greeting is version 5, a count, then that many method bytes.
        if (!ReadExactly(fd, head, 2) || head[0] != 5) return false;
        std::string methods(head[1], '\0');
        if (!ReadExactly(fd, methods.data(), methods.size())) return false;
        // Method 0 is no authentication and 2 is user and password; a proxy with a user refuses a
        // client offering only 0, answering 05 FF.
        const char wanted = user.empty() ? 0 : 2;
        if (methods.find(wanted) == std::string::npos) {
            ++refused;  // counted before the answer, so a client that has it sees the count
            Send(fd, std::string("\x05\xFF", 2));
            return false;
        }
        Send(fd, std::string{5, wanted});
        if (user.empty()) return true;
        // A version byte that goes unchecked, then a length-prefixed name and a length-prefixed
        // password.
        unsigned char version, length;
        if (!ReadExactly(fd, &version, 1) || !ReadExactly(fd, &length, 1)) return false;
        std::string name(length, '\0');
        if (!ReadExactly(fd, name.data(), name.size()) || !ReadExactly(fd, &length, 1)) return false;
        std::string secret(length, '\0');
        if (!ReadExactly(fd, secret.data(), secret.size())) return false;
        const bool ok = name == user && secret == password;
        if (!ok) ++refused;
        // Answers version 1 with status 0 on a match and 1 otherwise.
        Send(fd, std::string{1, static_cast<char>(ok ? 0 : 1)});
        return ok;
    }

    // The CONNECT request; the connected target socket, or -1.
    int ConnectTarget(int fd) {
        unsigned char request[4];
        // Expects version 5 and command 1 (CONNECT); the third byte is ignored and the fourth is
        // the address type.
        if (!ReadExactly(fd, request, 4) || request[0] != 5 || request[1] != 1) return -1;
        std::string host;
        // Type 1 carries four IPv4 bytes, type 3 a length-prefixed name; any other type ends the
        // request.
        if (request[3] == 1) {
            unsigned char ip[4];
            if (!ReadExactly(fd, ip, 4)) return -1;
            char text[INET_ADDRSTRLEN];
            ::inet_ntop(AF_INET, ip, text, sizeof text);
            host = text;
        } else if (request[3] == 3) {
            unsigned char length;
            if (!ReadExactly(fd, &length, 1)) return -1;
            host.assign(length, '\0');
            if (!ReadExactly(fd, host.data(), host.size())) return -1;
        } else {
            return -1;
        }
        unsigned char portBytes[2];
        if (!ReadExactly(fd, portBytes, 2)) return -1;
        // The port bytes are already in network order, so they are copied as they are; either
        // accepted name is dialled at 127.0.0.1.
        if (host != "127.0.0.1" && host != "localhost") return -1;  // tests reach loopback only
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::memcpy(&addr.sin_port, portBytes, 2);
        const int target = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (target < 0 || ::connect(target, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            if (target >= 0) ::close(target);
            return -1;
        }
        return target;
    }

    // Polls both sockets in 100 ms steps and copies what one side sends to the other; end of
    // stream, an error or a short send on either side ends the relay, which closes only the
    // target.
    void Relay(int client, int target) {
        pollfd fds[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
        char buf[65536];
        while (!stopping) {
            if (::poll(fds, 2, 100) < 0) break;
            bool closed = false;
            for (int i = 0; i < 2 && !closed; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
                closed = n <= 0 || ::send(fds[1 - i].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n;
            }
            if (closed) break;
        }
        ::close(target);
    }

    // A failed admission closes without a reply; after it the CONNECT reply goes out even when the
    // target failed, and only a connected target counts in connections.
    void Serve(int client) {
        if (!Admit(client)) {
            ::close(client);
            return;
        }
        const int target = ConnectTarget(client);
        // Reply: succeeded (0) or general failure (1), bound to 0.0.0.0:0.
        Send(client,
             std::string("\x05", 1) + static_cast<char>(target >= 0 ? 0 : 1) + std::string("\x00\x01\0\0\0\0\0\0", 8));
        if (target >= 0) {
            ++connections;
            Relay(client, target);
        }
        ::close(client);
    }
};

// An empty user name means no authentication; throws when the listener cannot be made, bound or
// put to listening.
Socks5Proxy::Socks5Proxy(std::string user, std::string password) : d(std::make_unique<Impl>()) {
    d->user = std::move(user);
    d->password = std::move(password);
    d->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (d->listener < 0 || ::bind(d->listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(d->listener, 16) != 0)
        throw std::runtime_error("socks5 fixture: cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(d->listener, reinterpret_cast<sockaddr*>(&addr), &len);
    d->port = ntohs(addr.sin_port);
    // Polls every 100 ms so the stop flag is seen, and starts a thread per accepted client under
    // the mutex.
    d->acceptor = std::thread([this] {
        pollfd fd{d->listener, POLLIN, 0};
        while (!d->stopping) {
            if (::poll(&fd, 1, 100) <= 0) continue;
            const int client = ::accept4(d->listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::lock_guard lock(d->mutex);
            d->relays.emplace_back([this, client] { d->Serve(client); });
        }
    });
}

// The acceptor is joined first so no thread is added meanwhile; Serve never takes the mutex, so
// holding it while joining does not block the relays.
Socks5Proxy::~Socks5Proxy() {
    d->stopping = true;
    d->acceptor.join();
    std::lock_guard lock(d->mutex);
    for (std::thread& t : d->relays) t.join();
    ::close(d->listener);
}

int Socks5Proxy::Port() const {
    return d->port;
}
int Socks5Proxy::Connections() const {
    return d->connections;
}
int Socks5Proxy::Refused() const {
    return d->refused;
}
