#pragma once
// The proxy password lives in the desktop's secret store (libsecret), never in "config.ini".
// Without a secret service the password is kept in memory for this run only, silently.
#include <string>

namespace SecretStore {

// `settingsFile` is the full path of the settings file the password belongs to.
void StorePassword(const std::string& settingsFile, const std::string& password);
// False when neither this run nor the secret service holds a password for the file.
bool LookupPassword(const std::string& settingsFile, std::string& password);
void ForgetPassword(const std::string& settingsFile);

}  // namespace SecretStore
