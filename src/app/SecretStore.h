#pragma once
// The proxy password in the desktop's secret store (libsecret). Without a secret service nothing is
// stored there: StorePassword says so, and the caller keeps the password itself (config.ini).
#include <string>

namespace SecretStore {

// `settingsFile` is the full path of the settings file the password belongs to. True when the
// secret service holds the password afterwards.
bool StorePassword(const std::string& settingsFile, const std::string& password);
// False when neither this run nor the secret service holds a password for the file.
bool LookupPassword(const std::string& settingsFile, std::string& password);
void ForgetPassword(const std::string& settingsFile);

}  // namespace SecretStore
