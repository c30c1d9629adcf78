#include "player/core/MpvLibrary.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const MpvLibrary* Load() {
    const char* override = std::getenv("VORLO_LIBMPV");
    void* library = dlopen(override && *override ? override : "libmpv.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static MpvLibrary mpv{};
    const bool complete =
        Resolve(library, "mpv_create", mpv.create) && Resolve(library, "mpv_initialize", mpv.initialize) &&
        Resolve(library, "mpv_terminate_destroy", mpv.terminate_destroy) &&
        Resolve(library, "mpv_set_option_string", mpv.set_option_string) &&
        Resolve(library, "mpv_set_property", mpv.set_property) &&
        Resolve(library, "mpv_set_property_string", mpv.set_property_string) &&
        Resolve(library, "mpv_get_property", mpv.get_property) &&
        Resolve(library, "mpv_get_property_string", mpv.get_property_string) &&
        Resolve(library, "mpv_command", mpv.command) && Resolve(library, "mpv_command_ret", mpv.command_ret) &&
        Resolve(library, "mpv_wait_event", mpv.wait_event) &&
        Resolve(library, "mpv_free_node_contents", mpv.free_node_contents) && Resolve(library, "mpv_free", mpv.free);
    if (!complete) {
        dlclose(library);
        return nullptr;
    }
    return &mpv;
}

}  // namespace

const MpvLibrary* LoadMpvLibrary() {
    static const MpvLibrary* const loaded = Load();
    return loaded;
}
