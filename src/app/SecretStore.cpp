/*
 * Keeps proxy passwords per settings file in the secret service. An in-process map sits in front,
 * so storing or looking up the same password again does not ask the service. Without libsecret at
 * build time, the service calls are stubs that hold nothing, so StorePassword reports false.
 */
#include "app/SecretStore.h"

#include <map>

#ifdef VORLO_HAVE_LIBSECRET
#include "app/SecretStoreLibrary.h"
#endif

namespace SecretStore {
namespace {

// What the secret service holds, as this run stored or found it, so it is asked at most once per
// file and password; and the files whose password it would not take.
struct Known {
    // password is the last one stored or found for the file; held tells whether the service took
    // it.
    std::string password;
    bool held = false;
};
std::map<std::string, Known>& Memory() {
    static std::map<std::string, Known> passwords;
    return passwords;
}

#ifdef VORLO_HAVE_LIBSECRET
const SecretSchema* ProxySchema() {
    // One string attribute, settings-file, identifies the password; the entry with a null name
    // ends the attribute list.
    static const SecretSchema schema = {
        "org.vorlo.ProxyPassword",
        SECRET_SCHEMA_NONE,
        {{"settings-file", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

bool ServiceStore(const std::string& file, const std::string& password) {
    const SecretStoreLibrary* secret = LoadSecretStoreLibrary();
    if (!secret) return false;
    GError* error = nullptr;
    const gboolean stored =
        secret->password_store_sync(ProxySchema(), SECRET_COLLECTION_DEFAULT, "Vorlo proxy password", password.c_str(),
                                    nullptr, &error, "settings-file", file.c_str(), nullptr);
    if (error) secret->error_free(error);
    // Success needs both a true result and no error; the error is freed either way.
    return stored && !error;
}

bool ServiceLookup(const std::string& file, std::string& password) {
    const SecretStoreLibrary* secret = LoadSecretStoreLibrary();
    if (!secret) return false;
    GError* error = nullptr;
    gchar* found = secret->password_lookup_sync(ProxySchema(), nullptr, &error, "settings-file", file.c_str(), nullptr);
    if (error) secret->error_free(error);
    // No match gives a null result, which reads as not held.
    if (!found) return false;
    password = found;
    // The found string is copied first, then released with the library's own free.
    secret->password_free(found);
    return true;
}

void ServiceForget(const std::string& file) {
    const SecretStoreLibrary* secret = LoadSecretStoreLibrary();
    if (!secret) return;
    GError* error = nullptr;
    secret->password_clear_sync(ProxySchema(), nullptr, &error, "settings-file", file.c_str(), nullptr);
    if (error) secret->error_free(error);
}
#else
bool ServiceStore(const std::string&, const std::string&) {
    return false;
}
bool ServiceLookup(const std::string&, std::string&) {
    return false;
}
void ServiceForget(const std::string&) {}
#endif

}  // namespace

bool StorePassword(const std::string& settingsFile, const std::string& password) {
    auto it = Memory().find(settingsFile);
    // The same password for the same file returns the earlier answer, even false, without asking
    // the service. A different password is stored again and replaces the entry.
    if (it != Memory().end() && it->second.password == password) return it->second.held;
    const bool held = ServiceStore(settingsFile, password);
    Memory()[settingsFile] = {password, held};
    return held;
}

bool LookupPassword(const std::string& settingsFile, std::string& password) {
    auto it = Memory().find(settingsFile);
    // Only entries the service holds are answered from memory; an entry whose store failed is
    // looked up in the service.
    if (it != Memory().end() && it->second.held) {
        password = it->second.password;
        return true;
    }
    if (!ServiceLookup(settingsFile, password)) return false;
    Memory()[settingsFile] = {password, true};
    return true;
}

void ForgetPassword(const std::string& settingsFile) {
    // The entry is dropped from memory as well, so a later store of the same password asks the
    // service again.
    Memory().erase(settingsFile);
    ServiceForget(settingsFile);
}

}  // namespace SecretStore
