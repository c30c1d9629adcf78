/*
 * Holds the global settings record and works out the program's folders. ProgramFolder prefers the
 * executable's folder when it is writable, else a vorlo folder it creates under the user's data
 * folder. AppDir keeps that choice from its first use, and SetAppDir replaces it. DefaultSaveDir
 * picks the music folder, else home. Every folder returned ends in "/".
 */
#include "service/ConfigInfo.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <QStandardPaths>

TConfigInfo ConfigInfo;

namespace {

namespace fs = std::filesystem;

std::string WithSlash(std::string dir) {
    // An empty dir becomes "/", the root.
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return WithSlash(exe.parent_path().string());
}

// An installed program cannot write beside itself: its files go to the user's data folder.
std::string UserDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    fs::path base;
    // A relative XDG_DATA_HOME is passed over; without HOME the data folder falls back under /tmp.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : "/tmp") / ".local" / "share";
    }
    fs::path dir = base / "vorlo";
    std::error_code ec;
    // A failed creation is ignored: the path is returned all the same.
    fs::create_directories(dir, ec);
    return WithSlash(dir.string());
}

std::string& AppDirValue() {
    // Set on the first call of AppDir or SetAppDir, so even SetAppDir runs ProgramFolder once,
    // which may create the data folder, before it overwrites the value.
    static std::string dir = ProgramFolder();
    return dir;
}

}  // namespace

std::string ProgramFolder() {
    std::string exeDir = ExecutableFolder();
    if (!exeDir.empty() && access(exeDir.c_str(), W_OK) == 0) return exeDir;
    return UserDataFolder();
}

const std::string& AppDir() {
    return AppDirValue();
}

void SetAppDir(const std::string& dir) {
    AppDirValue() = WithSlash(dir);
}

std::string DefaultSaveDir() {
    const std::string music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation).toStdString();
    std::error_code ec;
    if (!music.empty()) {
        fs::create_directories(music, ec);
        // A music path that exists but is not a folder falls through to the home folder.
        if (fs::is_directory(music, ec)) return WithSlash(music);
    }
    const char* home = std::getenv("HOME");
    return WithSlash(home && *home ? home : "/");
}

HttpProxy HttpProxyOf(const TProxyInfo& proxy) {
    HttpProxy out;
    out.use = proxy.UseProxy;
    out.host = proxy.Host;
    out.port = proxy.Port;
    out.needPassword = proxy.NeedPwd;
    out.userName = proxy.UserName;
    out.password = proxy.Password;
    return out;
}
