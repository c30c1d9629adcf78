/*
 * Reads the command line into an Options value, checking each number and mirror mode as it is
 * read. Also supplies the help text and the default catalogue folder. ParseOptions stops at the
 * first bad argument and leaves a message in error. Options may come in any order. A repeated
 * option overrides the earlier one, except --mirror, whose entries accumulate.
 */
#include "Options.h"

#include <cstdlib>
#include <string_view>

namespace {

// stoi stops at the first non-digit, so comparing used with the text length rejects texts like
// "80x". Non-numbers and values beyond int make stoi throw; the throw is caught and gives an empty
// result.
std::optional<int> WholeNumber(const std::string& text, int min, int max) {
    try {
        size_t used = 0;
        int value = std::stoi(text, &used);
        if (used == text.size() && value >= min && value <= max) return value;
    } catch (const std::exception&) {}
    return std::nullopt;
}

}  // namespace

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as this option's value by advancing the loop index, so the value
        // is never read again as an option.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after --help, so a later bad argument still fails.
            o.help = true;
        } else if (arg == "--no-generate") {
            o.generate = false;
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--port" || arg == "--stall-limit") {
            auto v = value();
            if (!v) return std::nullopt;
            // Port 0 is allowed; the usage text says it picks a free port. The stall limit runs
            // from 1 second to one day.
            auto n = arg == "--port" ? WholeNumber(*v, 0, 65535) : WholeNumber(*v, 1, 24 * 3600);
            if (!n) {
                error = "bad value for " + arg + ": " + *v;
                return std::nullopt;
            }
            (arg == "--port" ? o.port : o.stallLimitSeconds) = *n;
        } else if (arg == "--public-host" || arg == "--catalogue") {
            auto v = value();
            if (!v) return std::nullopt;
            (arg == "--public-host" ? o.publicHost : o.catalogueDir) = *v;
        } else if (arg == "--mirror") {
            auto v = value();
            if (!v) return std::nullopt;
            // Splits at the first '=', so a mirror name can never contain '='.
            const size_t eq = v->find('=');
            auto behaviour =
                eq == std::string::npos ? std::nullopt : ParseMirrorBehaviour(std::string_view(*v).substr(eq + 1));
            // Rejects a missing '=', an empty name (eq == 0), or a mode that ParseMirrorBehaviour
            // refuses. Whether the name belongs to a catalogue mirror is not checked here.
            if (!behaviour || eq == 0) {
                error = "bad --mirror " + *v + " (NAME=MODE)";
                return std::nullopt;
            }
            // Kept in command-line order; a repeated name stays as a separate entry.
            o.mirrorOverrides.emplace_back(v->substr(0, eq), *behaviour);
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    return o;
}

std::string UsageText(const char* program) {
    // The mode list is kMirrorBehaviourHelp, shared with MirrorBehaviour.cpp rather than written
    // out here.
    return std::string("Usage: ") + program +
           " [options]\n"
           "A local stand-in for the music service: search, chart, song and source pages, song files on\n"
           "mirrors that can misbehave, the lyrics search and LRC files, all GBK, on 127.0.0.1.\n"
           "\n"
           "Options:\n"
           "  --port N            port on 127.0.0.1 (default 8686; 0 picks a free one)\n"
           "  --public-host H[:P] host written into the pages' links (default 127.0.0.1:<port>)\n"
           "  --catalogue DIR     catalogue folder (default $XDG_CACHE_HOME/vorlo-demo or ~/.cache/vorlo-demo)\n"
           "  --no-generate       fail when the catalogue is missing instead of generating it\n"
           "  --mirror NAME=MODE  make a mirror behave as MODE (repeatable)\n"
           "  --stall-limit S     longest a stalled body waits before the connection drops (default 600)\n"
           "  --quiet             no request log on stderr\n"
           "  --help              this text\n"
           "\n"
           "Mirror modes:\n" +
           kMirrorBehaviourHelp +
           "\n"
           "While running, GET /control/mirrors lists the mirrors and GET /control/mirror?name=NAME&mode=MODE\n"
           "changes one. When ready the service prints \"serving http://127.0.0.1:PORT/\" on stdout; SIGTERM or\n"
           "SIGINT stop it.\n";
}

std::string DefaultCatalogueDir() {
    // A variable that is set but empty counts as unset. With neither variable usable, the folder
    // falls back to /tmp/vorlo-demo.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) return std::string(cache) + "/vorlo-demo";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/vorlo-demo";
    return "/tmp/vorlo-demo";
}
