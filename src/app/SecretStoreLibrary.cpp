// Built only where the library's headers are (VORLO_HAVE_LIBSECRET); without them nothing is stored.
#ifdef VORLO_HAVE_LIBSECRET
#include "app/SecretStoreLibrary.h"

#include <dlfcn.h>

namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const SecretStoreLibrary* Load() {
    void* library = dlopen(kSecretStoreLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static SecretStoreLibrary secret{};
    // g_error_free comes from GLib, which the library depends on: dlsym finds it through the handle.
    const bool complete = Resolve(library, "secret_password_store_sync", secret.password_store_sync) &&
                          Resolve(library, "secret_password_lookup_sync", secret.password_lookup_sync) &&
                          Resolve(library, "secret_password_clear_sync", secret.password_clear_sync) &&
                          Resolve(library, "secret_password_free", secret.password_free) &&
                          Resolve(library, "g_error_free", secret.error_free);
    if (!complete) {
        dlclose(library);
        return nullptr;
    }
    return &secret;
}

}  // namespace

const SecretStoreLibrary* LoadSecretStoreLibrary() {
    static const SecretStoreLibrary* const loaded = Load();
    return loaded;
}
#endif
