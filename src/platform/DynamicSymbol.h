#pragma once
// A function of a library opened with dlopen, for the libraries loaded only when their feature is
// first used (the media player, the password store).
#include <dlfcn.h>

// Points `function` at the library's `name`; false when the library has no such symbol.
template <class Function>
bool ResolveSymbol(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}
