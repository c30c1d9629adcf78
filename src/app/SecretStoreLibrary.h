#pragma once
// libsecret opened with dlopen the first time a proxy password is stored, looked up or forgotten,
// rather than linked: the program starts without it and what it pulls in (GIO, gcrypt and more),
// and a user without a proxy password never loads it. Only the functions the store calls are
// resolved, into one table.
#include <libsecret/secret.h>

struct SecretStoreLibrary {
    decltype(&secret_password_store_sync) password_store_sync;
    decltype(&secret_password_lookup_sync) password_lookup_sync;
    decltype(&secret_password_clear_sync) password_clear_sync;
    decltype(&secret_password_free) password_free;
    decltype(&g_error_free) error_free;
};

// The table, or nullptr when the library cannot be opened or lacks one of the functions (then no
// password is held by the secret service). The first call decides for the whole run; the library
// stays loaded to the end.
const SecretStoreLibrary* LoadSecretStoreLibrary();

// The file name the library is opened by.
constexpr const char* kSecretStoreLibraryName = "libsecret-1.so.0";
