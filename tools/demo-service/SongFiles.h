#pragma once
// Song files on the mirrors: the file served well, or misbehaving as the mirror is told to.
#include <atomic>
#include <httplib.h>
#include "Catalogue.h"
#include "Links.h"

struct FileServing {
    const Links& links;
    const std::atomic<bool>& stopping;  // the server is shutting down: end every slow or stalled body
    int stallLimitSeconds;
};

void ServeSongFile(httplib::Response& res, const Song& song, const MirrorBehaviour& behaviour,
                   const FileServing& serving);
// The end of a redirect chain: `hopsLeft` more redirects, then the file itself.
void ServeRedirectHop(httplib::Response& res, const Song& song, int hopsLeft, const FileServing& serving);
