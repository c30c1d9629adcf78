// vorlo-demo-service: the local stand-in for the music service. See --help.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>
#include <httplib.h>
#include "Catalogue.h"
#include "CatalogueMaker.h"
#include "Links.h"
#include "MirrorSettings.h"
#include "Options.h"
#include "Routes.h"

namespace {

// Requests beyond 64 wait in the pool's queue until one of these threads is free.
constexpr size_t kRequestThreads = 64;        // stalled and slow bodies each hold one
constexpr time_t kWriteTimeoutSeconds = 600;  // a paused download may leave its body unread a while

Catalogue OpenCatalogue(const Options& options) {
    // An empty catalogue folder option means the default folder.
    const std::string folder = options.catalogueDir.empty() ? DefaultCatalogueDir() : options.catalogueDir;
    if (!std::filesystem::exists(CatalogueManifestPath(folder))) {
        // Without a manifest the catalogue is made only when generate is set; otherwise startup
        // fails.
        if (!options.generate)
            throw CatalogueError("no catalogue in " + folder + " (run scripts/make-demo-catalogue.sh)");
        std::cerr << "vorlo-demo-service: making the catalogue in " << folder << "\n";
        std::string error;
        if (!MakeCatalogue(folder, error)) throw CatalogueError(error);
    }
    return LoadCatalogue(folder);
}

void LogRequest(const httplib::Request& req, const httplib::Response& res) {
    std::fprintf(stderr, "%s %s HTTP/%s -> %d\n", req.method.c_str(), req.target.c_str(),
                 req.version.empty() ? "?" : req.version.substr(5).c_str(), res.status);
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = ParseOptions(argc, argv, error);
    if (!options) {
        std::cerr << "vorlo-demo-service: " << error << "\n(see --help)\n";
        // Exit code 2 for bad usage or an unknown --mirror, 1 for a catalogue or listening
        // failure.
        return 2;
    }
    if (options->help) {
        std::cout << UsageText(argv[0]);
        return 0;
    }

    // optional so it can be declared here and filled inside the try; MirrorSettings and the routes
    // keep references to it.
    std::optional<Catalogue> catalogue;
    try {
        catalogue = OpenCatalogue(*options);
    } catch (const std::exception& e) {
        std::cerr << "vorlo-demo-service: " << e.what() << "\n";
        return 1;
    }
    MirrorSettings mirrors(*catalogue);
    for (const auto& [name, behaviour] : options->mirrorOverrides) {
        if (!mirrors.Set(name, behaviour)) {
            std::cerr << "vorlo-demo-service: --mirror names an unknown mirror: " << name << "\n";
            return 2;
        }
    }

    // Writing to a client that has gone must not end the process; stop signals are taken by one thread.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Blocked before the server starts its threads, which inherit the mask, so SIGTERM and SIGINT
    // reach only the sigwait below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kRequestThreads); };
    server.set_write_timeout(kWriteTimeoutSeconds);
    if (!options->quiet) server.set_logger(LogRequest);

    const char* host = "127.0.0.1";
    // Port 0 asks the system for a free port and bind_to_any_port returns the one chosen; a failed
    // bind_to_port becomes -1.
    const int port = options->port == 0 ? server.bind_to_any_port(host)
                                        : (server.bind_to_port(host, options->port) ? options->port : -1);
    if (port <= 0) {
        std::cerr << "vorlo-demo-service: cannot listen on " << host << ":" << options->port << "\n";
        return 1;
    }
    // Without a public host, absolute links use the bound address and the actual port.
    const Links links(options->publicHost.empty() ? std::string(host) + ":" + std::to_string(port)
                                                  : options->publicHost);
    std::atomic<bool> stopping{false};
    // Every reference member points at a local of main, all of which outlive the server.
    const ServiceState state{*catalogue, mirrors, links, stopping, options->stallLimitSeconds};
    RegisterRoutes(server, state);

    std::thread signalWaiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // Set before stop() so slow and stalled bodies and the check after listening see the
        // shutdown.
        stopping = true;
        server.stop();
    });

    std::cout << "vorlo-demo-service: serving http://" << host << ":" << port << "/ (catalogue " << catalogue->folder
              << ", " << catalogue->songs.size() << " songs)" << std::endl;
    const bool listened = server.listen_after_bind();
    if (!stopping) kill(getpid(), SIGTERM);  // wakes the signal thread when listening ended on its own
    signalWaiter.join();
    std::cerr << "vorlo-demo-service: stopped\n";
    // 0 when listening ended normally or after a stop signal, 1 otherwise.
    return listened || stopping ? 0 : 1;
}
