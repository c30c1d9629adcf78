// The secret store's library is loaded only once a proxy password is looked up or stored: a run
// whose settings ask for no password never maps it. A program of its own, so no earlier test has
// loaded it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "app/ConfigStore.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#ifdef VORLO_HAVE_LIBSECRET
#include "app/SecretStoreLibrary.h"

namespace {

bool SecretLibraryMapped() {
    void* handle = dlopen(kSecretStoreLibraryName, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

TEST(SecretStoreLoading, OnlyAPasswordTheSettingsAskForLoadsTheLibrary) {
    TempFolder home, dir;
    ScopedEnv homeEnv{"HOME", home.Path().c_str()};
    ScopedEnv noSecretService{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorlo-test-bus"};
    SetAppDir(dir.Path());
    const std::string path = dir.File("config.ini");
    ASSERT_FALSE(SecretLibraryMapped());

    // No proxy, a proxy without a password, a password kept in the file: nothing to ask the store.
    for (const char* text : {"[Config]\nMaxJob=2\n", "[Proxy]\nUseProxy=1\nHost=p\nNeedPwd=0\n",
                             "[Proxy]\nUseProxy=1\nHost=p\nNeedPwd=1\nUserName=u\nPassword=plain\n"}) {
        dir.Write("config.ini", text);
        int item = 0;
        TConfigInfo info;
        LoadConfig(info, path, item);
        info.Proxy.NeedPwd = false;
        SaveConfig(info, path, item);
        EXPECT_FALSE(SecretLibraryMapped()) << text;
    }

    dir.Write("config.ini", "[Proxy]\nUseProxy=1\nHost=p\nNeedPwd=1\nUserName=u\n");
    int item = 0;
    TConfigInfo info;
    LoadConfig(info, path, item);
    EXPECT_EQ(info.Proxy.Password, "");  // no secret service holds one
    EXPECT_TRUE(SecretLibraryMapped());
}

}  // namespace
#endif
