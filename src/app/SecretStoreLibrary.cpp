// Built only where the library's headers are (VORLO_HAVE_LIBSECRET); without them nothing is stored.
#ifdef VORLO_HAVE_LIBSECRET
#include "app/SecretStoreLibrary.h"

#include "platform/DynamicSymbol.h"

#include <dlfcn.h>

namespace {

const SecretStoreLibrary* Load() {
    void* library = dlopen(kSecretStoreLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static SecretStoreLibrary secret{};
    // g_error_free comes from GLib, which the library depends on: dlsym finds it through the handle.
    const bool complete = ResolveSymbol(library, "secret_password_store_sync", secret.password_store_sync) &&
                          ResolveSymbol(library, "secret_password_lookup_sync", secret.password_lookup_sync) &&
                          ResolveSymbol(library, "secret_password_clear_sync", secret.password_clear_sync) &&
                          ResolveSymbol(library, "secret_password_free", secret.password_free) &&
                          ResolveSymbol(library, "g_error_free", secret.error_free);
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
