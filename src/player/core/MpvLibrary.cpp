/*
 * Opens libmpv once per run and fills a static table of function pointers from it, giving nullptr
 * when the library or any one function is missing. Load does the opening and resolving;
 * LoadMpvLibrary keeps its result in a function-local static, so the environment variable and
 * dlopen are consulted only at the first call.
 */
#include "player/core/MpvLibrary.h"

#include "platform/DynamicSymbol.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

const MpvLibrary* Load() {
    const char* override = std::getenv("VORLO_LIBMPV");
    // An empty VORLO_LIBMPV counts as unset, so the default name is used; RTLD_LOCAL keeps the
    // library's symbols out of the global namespace.
    void* library = dlopen(override && *override ? override : "libmpv.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static MpvLibrary mpv{};
    // The chain stops at the first name that does not resolve, so the table may be left half
    // filled, but then it is never handed out.
    const bool complete = ResolveSymbol(library, "mpv_create", mpv.create) &&
                          ResolveSymbol(library, "mpv_initialize", mpv.initialize) &&
                          ResolveSymbol(library, "mpv_terminate_destroy", mpv.terminate_destroy) &&
                          ResolveSymbol(library, "mpv_set_option_string", mpv.set_option_string) &&
                          ResolveSymbol(library, "mpv_set_property", mpv.set_property) &&
                          ResolveSymbol(library, "mpv_set_property_string", mpv.set_property_string) &&
                          ResolveSymbol(library, "mpv_get_property", mpv.get_property) &&
                          ResolveSymbol(library, "mpv_get_property_string", mpv.get_property_string) &&
                          ResolveSymbol(library, "mpv_command", mpv.command) &&
                          ResolveSymbol(library, "mpv_command_ret", mpv.command_ret) &&
                          ResolveSymbol(library, "mpv_wait_event", mpv.wait_event) &&
                          ResolveSymbol(library, "mpv_free_node_contents", mpv.free_node_contents) &&
                          ResolveSymbol(library, "mpv_free", mpv.free);
    if (!complete) {
        dlclose(library);
        return nullptr;
    }
    return &mpv;
}

}  // namespace

const MpvLibrary* LoadMpvLibrary() {
    // Static initialisation runs Load exactly once, even if first calls race, so a failure is
    // remembered too and later calls never retry.
    static const MpvLibrary* const loaded = Load();
    return loaded;
}
