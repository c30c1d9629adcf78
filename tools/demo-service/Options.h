#pragma once
// Command-line options of the demo service.
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "MirrorBehaviour.h"

struct Options {
    int port = 8686;
    std::string publicHost;    // host[:port] in links; empty: 127.0.0.1:<port>
    std::string catalogueDir;  // empty: the default folder
    bool generate = true;      // make a missing catalogue with the generator script
    std::vector<std::pair<std::string, MirrorBehaviour>> mirrorOverrides;
    int stallLimitSeconds = 600;
    bool quiet = false;
    bool help = false;
};

// Empty with `error` set when the arguments are wrong.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
std::string UsageText(const char* program);
// $XDG_CACHE_HOME/vorlo-demo, else ~/.cache/vorlo-demo.
std::string DefaultCatalogueDir();
