#pragma once
// Every address the demo service answers, on one port: pages, pictures, song files, lyrics and
// the control address that changes how a mirror behaves.
#include <atomic>
#include <httplib.h>
#include "Catalogue.h"
#include "Links.h"
#include "MirrorSettings.h"

struct ServiceState {
    const Catalogue& catalogue;
    MirrorSettings& mirrors;
    const Links& links;
    const std::atomic<bool>& stopping;
    int stallLimitSeconds;
};

// The handlers keep a reference to `state`, which must outlive the server.
void RegisterRoutes(httplib::Server& server, const ServiceState& state);
