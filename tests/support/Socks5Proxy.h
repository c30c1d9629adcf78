#pragma once
// A small SOCKS5 proxy on 127.0.0.1 for tests: CONNECT only, to a name or an IPv4 address, with
// no authentication or with one user name and password. It relays each connection to its target
// and counts the connections it served. Only loopback targets are accepted.
//
//   Socks5Proxy proxy;                     // or Socks5Proxy proxy{"user", "secret"};
//   ... connect through 127.0.0.1:proxy.Port() ...
//   proxy.Connections();                   // CONNECTs relayed
//   proxy.Refused();                       // greetings or logins turned away
#include <atomic>
#include <memory>
#include <string>

class Socks5Proxy {
public:
    Socks5Proxy(std::string user = {}, std::string password = {});
    ~Socks5Proxy();
    Socks5Proxy(const Socks5Proxy&) = delete;
    Socks5Proxy& operator=(const Socks5Proxy&) = delete;

    int Port() const;
    int Connections() const;
    int Refused() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
