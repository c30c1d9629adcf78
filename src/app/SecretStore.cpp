#include "app/SecretStore.h"

#include <map>

#ifdef VORLO_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace SecretStore {
namespace {

// What this run stored or found, so the secret service is asked at most once per file.
std::map<std::string, std::string>& Memory() {
    static std::map<std::string, std::string> passwords;
    return passwords;
}

#ifdef VORLO_HAVE_LIBSECRET
const SecretSchema* ProxySchema() {
    static const SecretSchema schema = {
        "org.vorlo.ProxyPassword", SECRET_SCHEMA_NONE,
        {{"settings-file", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

void ServiceStore(const std::string& file, const std::string& password) {
    GError* error = nullptr;
    secret_password_store_sync(ProxySchema(), SECRET_COLLECTION_DEFAULT, "Vorlo proxy password",
                               password.c_str(), nullptr, &error, "settings-file", file.c_str(), nullptr);
    if (error)
        g_error_free(error);   // no secret service: the password stays in memory only
}

bool ServiceLookup(const std::string& file, std::string& password) {
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(ProxySchema(), nullptr, &error, "settings-file", file.c_str(), nullptr);
    if (error)
        g_error_free(error);
    if (!found)
        return false;
    password = found;
    secret_password_free(found);
    return true;
}

void ServiceForget(const std::string& file) {
    GError* error = nullptr;
    secret_password_clear_sync(ProxySchema(), nullptr, &error, "settings-file", file.c_str(), nullptr);
    if (error)
        g_error_free(error);
}
#else
void ServiceStore(const std::string&, const std::string&) {}
bool ServiceLookup(const std::string&, std::string&) { return false; }
void ServiceForget(const std::string&) {}
#endif

}  // namespace

void StorePassword(const std::string& settingsFile, const std::string& password) {
    auto it = Memory().find(settingsFile);
    if (it != Memory().end() && it->second == password)
        return;
    Memory()[settingsFile] = password;
    ServiceStore(settingsFile, password);
}

bool LookupPassword(const std::string& settingsFile, std::string& password) {
    auto it = Memory().find(settingsFile);
    if (it != Memory().end()) {
        password = it->second;
        return true;
    }
    if (!ServiceLookup(settingsFile, password))
        return false;
    Memory()[settingsFile] = password;
    return true;
}

void ForgetPassword(const std::string& settingsFile) {
    Memory().erase(settingsFile);
    ServiceForget(settingsFile);
}

}  // namespace SecretStore
