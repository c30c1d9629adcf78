// The installed program: `cmake --install` lays out the program, its desktop entry, icon, help page
// and Flash helper with Ruffle; started from a read-only install folder, the program keeps its files
// under $XDG_DATA_HOME/vorlo/ and writes nothing beside itself.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

std::set<std::string> FilesUnder(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        files.insert(fs::relative(entry.path(), root).string());
    return files;
}

// Read-only for everyone: write bits off, read and search bits on.
void MakeReadOnly(const fs::path& root) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::perms keep =
            entry.is_directory() || (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none
                ? fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec
                : fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
        fs::permissions(entry.path(), keep, fs::perm_options::replace);
    }
    fs::permissions(root,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
}

// A folder the program's user owns (root cannot be kept out of a read-only folder, so a test run
// as root starts the program as nobody).
fs::path UserFolder(const fs::path& path, bool asNobody, fs::perms perms = fs::perms::owner_all) {
    fs::create_directories(path);
    fs::permissions(path, perms, fs::perm_options::replace);
    if (asNobody && chown(path.c_str(), kNobody, kNobody) != 0) throw std::runtime_error("chown " + path.string());
    return path;
}

class InstallTest : public ::testing::Test {
protected:
    TempFolder temp;
    fs::path prefix = fs::path(temp.Path()) / "prefix";

    void SetUp() override {
        // Every level must be searchable for the program's user.
        fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::replace);
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start("cmake", {"--install", VORLO_BINARY_DIR, "--prefix", QString::fromStdString(prefix.string())});
        ASSERT_TRUE(install.waitForFinished(300000)) << "cmake --install did not finish";
        ASSERT_EQ(install.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    }
};

TEST_F(InstallTest, LaysOutProgramDesktopEntryIconAndFlashPlayer) {
    const fs::path program = prefix / "bin/vorlo";
    ASSERT_TRUE(fs::is_regular_file(program));
    EXPECT_NE(fs::status(program).permissions() & fs::perms::others_exec, fs::perms::none);

    const std::string desktop = TempFolder::Read((prefix / "share/applications/vorlo.desktop").string());
    EXPECT_NE(desktop.find("Exec=vorlo\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("Icon=vorlo\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("Name=Vorlo音乐批量下载\n"), std::string::npos) << desktop;

    for (const char* size : {"16x16", "32x32", "48x48", "64x64", "128x128"}) {
        const std::string png = TempFolder::Read((prefix / "share/icons/hicolor" / size / "apps/vorlo.png").string());
        ASSERT_GT(png.size(), 8u) << size;
        EXPECT_EQ(png.substr(1, 3), "PNG") << size;
    }

    // The help page where the installed program looks for it (bin/../share/vorlo/help/).
    const std::string help = TempFolder::Read((prefix / "share/vorlo/help/index.html").string());
    EXPECT_NE(help.find("id=\"feedback\""), std::string::npos);

    // The Flash helper when it is built, runnable, with Ruffle beside it when scripts/install-ruffle.sh
    // has put it in the source tree.
    if (fs::exists(fs::path(VORLO_BINARY_DIR) / "vorlo-flashview")) {
        EXPECT_EQ(access((prefix / "lib/vorlo/vorlo-flashview").c_str(), X_OK), 0);
    }
    if (fs::exists(fs::path(VORLO_SOURCE_DIR) / "node_modules/@ruffle-rs/ruffle/ruffle.js")) {
        EXPECT_TRUE(fs::is_regular_file(prefix / "lib/vorlo/ruffle/ruffle.js"));
        EXPECT_TRUE(fs::is_regular_file(prefix / "lib/vorlo/ruffle/package.json"));
    }
}

TEST_F(InstallTest, ReadOnlyInstallKeepsFilesInUserDataFolder) {
    const bool asNobody = geteuid() == 0;
    if (asNobody && access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";

    MakeReadOnly(prefix);
    const std::set<std::string> installed = FilesUnder(prefix);
    const fs::path user = fs::path(temp.Path()) / "user";
    fs::create_directories(user);
    fs::permissions(user, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::replace);
    const fs::path home = UserFolder(user / "home", asNobody);
    const fs::path data = UserFolder(user / "data", asNobody);
    const fs::path runtime = UserFolder(user / "run", asNobody);
    const fs::path cache = UserFolder(user / "cache", asNobody);
    const fs::path appFolder = data / "vorlo";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString(data.string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    env.insert("XDG_CACHE_HOME", QString::fromStdString(cache.string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / ".config").string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    QProcess vorlo;
    vorlo.setProcessEnvironment(env);
    vorlo.setWorkingDirectory(QString::fromStdString(home.string()));
    vorlo.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = QString::fromStdString((prefix / "bin/vorlo").string());
    if (asNobody)
        vorlo.start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program});
    else
        vorlo.start(program, {});
    ASSERT_TRUE(vorlo.waitForStarted(30000));

    // The program makes its folder while its window is created, before any question is shown.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::is_directory(appFolder) && vorlo.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < deadline)
        vorlo.waitForFinished(100);
    EXPECT_TRUE(fs::is_directory(appFolder)) << "no " << appFolder << "; output:\n" << vorlo.readAll().toStdString();
    // Still running: the start-up went on past the folder (the wizard now waits for an answer).
    vorlo.waitForFinished(1500);
    EXPECT_EQ(vorlo.state(), QProcess::Running) << vorlo.readAll().toStdString();

    vorlo.terminate();  // the modal wizard cannot be answered from here
    if (!vorlo.waitForFinished(15000)) {
        vorlo.kill();
        vorlo.waitForFinished(15000);
    }
    EXPECT_EQ(FilesUnder(prefix), installed) << "the program wrote into its install folder";
}

}  // namespace
