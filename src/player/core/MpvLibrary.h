#pragma once
// libmpv opened with dlopen at the first playback rather than linked: the program starts without
// loading and binding it and all it pulls in (ffmpeg and more). The library is "libmpv.so.2", or the
// file the environment variable VORLO_LIBMPV names (read once, at the first load; tests name a
// missing library with it). Only the functions the player calls are resolved, into one table.
#include <mpv/client.h>

struct MpvLibrary {
    decltype(&mpv_create) create;
    decltype(&mpv_initialize) initialize;
    decltype(&mpv_terminate_destroy) terminate_destroy;
    decltype(&mpv_set_option_string) set_option_string;
    decltype(&mpv_set_property) set_property;
    decltype(&mpv_set_property_string) set_property_string;
    decltype(&mpv_get_property) get_property;
    decltype(&mpv_get_property_string) get_property_string;
    decltype(&mpv_command) command;
    decltype(&mpv_command_ret) command_ret;
    decltype(&mpv_wait_event) wait_event;
    decltype(&mpv_free_node_contents) free_node_contents;
    decltype(&mpv_free) free;
};

// The table, or nullptr when the library cannot be opened or lacks one of the functions. The first
// call decides for the whole run; the library stays loaded to the end.
const MpvLibrary* LoadMpvLibrary();
