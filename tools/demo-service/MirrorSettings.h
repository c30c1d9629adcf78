#pragma once
// The behaviour each mirror has right now: the catalogue's, changed by command-line options or
// by the control address while the server runs. Safe from any request thread.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "Catalogue.h"

class MirrorSettings {
public:
    explicit MirrorSettings(const Catalogue& catalogue);
    std::optional<MirrorBehaviour> Get(const std::string& mirror) const;    // empty: no such mirror
    bool Set(const std::string& mirror, const MirrorBehaviour& behaviour);  // false: no such mirror
    // "name<TAB>speed<TAB>behaviour" lines in catalogue order.
    std::string Listing(const Catalogue& catalogue) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, MirrorBehaviour> behaviours_;
};
