// config.ini load and save: defaults, key order, the LastTime rule, the proxy rules, bad files.
// Each test has a home folder of its own and no secret service.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/ConfigStore.h"
#include "app/SecretStore.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace {

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override { SetAppDir(dir.Path()); }
    void TearDown() override { SecretStore::ForgetPassword(path); }

    std::string File() const { return TempFolder::Read(path); }
    // Lines of the file in order, without line ends.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::string text = File(), line;
        for (char c : text) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else if (c != '\r')
                line += c;
        }
        if (!line.empty()) lines.push_back(line);
        return lines;
    }
    TConfigInfo Loaded(int& item) const {
        TConfigInfo info;
        LoadConfig(info, path, item);
        return info;
    }

    // The file's permission bits, or -1 when it is missing.
    int Mode() const {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }

    TempFolder home;
    ScopedEnv homeEnv{"HOME", home.Path().c_str()};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", nullptr};
    ScopedEnv noSecretService{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorlo-test-bus"};
    TempFolder dir;
    std::string path = dir.File("config.ini");
};

TEST_F(SettingsStore, MissingFileGivesEveryDefault) {
    int item = 3;
    TConfigInfo info = Loaded(item);
    EXPECT_EQ(info.SaveDir, home.File("Music/"));
    EXPECT_TRUE(info.Auto_ReName);
    EXPECT_TRUE(info.AutoPlay);
    EXPECT_TRUE(info.Show_Wiz);
    EXPECT_EQ(info.UpdateTime, 5);
    EXPECT_LT(std::fabs(info.LastTime - Now()), 1.0 / 24);
    EXPECT_EQ(info.MaxJob, 5);
    EXPECT_EQ(info.MinSpeed, 5);
    EXPECT_DOUBLE_EQ(info.MinMp3, 3.0);
    EXPECT_DOUBLE_EQ(info.MinWma, 1.0);
    EXPECT_DOUBLE_EQ(info.MinRm, 1.0);
    EXPECT_DOUBLE_EQ(info.MinFlash, 0.2);
    EXPECT_EQ(info.MaxTime, 30);
    EXPECT_TRUE(info.AutoShowLrc);
    EXPECT_EQ(info.LrcHeight, 200);
    EXPECT_EQ(info.LrcWidth, 600);
    EXPECT_EQ(info.TsNumber, 200);
    ASSERT_TRUE(info.LrcFont1 && info.LrcFont2 && info.LrcFont3);
    EXPECT_EQ(FontToText(*info.LrcFont1), "宋体,12,,0,clWindowText,GB2312_CHARSET");
    EXPECT_EQ(FontToText(*info.LrcFont2), "宋体,30,,0,clBlue,GB2312_CHARSET");
    EXPECT_EQ(FontToText(*info.LrcFont3), "宋体,12,,0,clWindowText,GB2312_CHARSET");
    EXPECT_FALSE(info.Proxy.UseProxy);
    EXPECT_EQ(item, 0);
}

TEST_F(SettingsStore, FirstSaveWritesSectionsInOrderWithoutLastTime) {
    int item = 0;
    TConfigInfo info = Loaded(item);
    SaveConfig(info, path, 1);
    std::vector<std::string> expected = {"[Job]",
                                         "MaxJob=5",
                                         "MinSpeed=5",
                                         "MinMp3=3",
                                         "MinWma=1",
                                         "MinRm=1",
                                         "MinFlash=0.2",
                                         "MaxTime=30",
                                         "[Config]",
                                         "Show_Wiz=1",
                                         "Default_Type=1",
                                         "UpdateTime=5",
                                         "SaveDir=" + home.File("Music/"),
                                         "Auto_ReName=1",
                                         "AutoPlay=1",
                                         "[Lrc]",
                                         "AutoShowLrc=1",
                                         "LrcHeight=200",
                                         "LrcWidth=600",
                                         "TsNumber=200",
                                         "LrcFont1=宋体,12,,0,clWindowText,GB2312_CHARSET",
                                         "LrcFont2=宋体,30,,0,clBlue,GB2312_CHARSET",
                                         "LrcFont3=宋体,12,,0,clWindowText,GB2312_CHARSET",
                                         "[Proxy]",
                                         "UseProxy=0"};
    std::vector<std::string> lines;
    for (const std::string& l : Lines())
        if (!l.empty()) lines.push_back(l);
    EXPECT_EQ(lines, expected);
}

TEST_F(SettingsStore, SavedRecordLoadsBackAndKeepsFontObjects) {
    int item = 0;
    TConfigInfo info = Loaded(item);
    auto font2 = info.LrcFont2;
    info.SaveDir = "/music/歌曲";
    info.MaxJob = 7;
    info.MinMp3 = 2.5;
    info.Show_Wiz = false;
    info.LrcFont3->Size = 15;
    SaveConfig(info, path, -1);

    info.MaxJob = 1;
    info.LrcFont3->Size = 1;
    item = 2;
    LoadConfig(info, path, item);
    EXPECT_EQ(info.SaveDir, "/music/歌曲");
    EXPECT_EQ(info.MaxJob, 7);
    EXPECT_DOUBLE_EQ(info.MinMp3, 2.5);
    EXPECT_FALSE(info.Show_Wiz);
    EXPECT_EQ(info.LrcFont3->Size, 15);
    EXPECT_EQ(info.LrcFont2, font2);  // the same object, shared with jobs
    EXPECT_EQ(item, -1);
}

TEST_F(SettingsStore, DefaultTypeSelectsOnlyBelowFour) {
    struct Case {
        const char* stored;
        int before;
        int after;
    };
    for (Case c :
         {Case{"2", 0, 2}, Case{"7", 1, 1}, Case{"4", 3, 3}, Case{"-1", 2, -1}, Case{"-5", 2, -1}, Case{"x", 3, 0}}) {
        dir.Write("config.ini", std::string("[Config]\nDefault_Type=") + c.stored + "\n");
        int item = c.before;
        Loaded(item);
        EXPECT_EQ(item, c.after) << c.stored;
    }
}

TEST_F(SettingsStore, HandWrittenValuesReadAsTheirNumbersAndWriteBackShort) {
    dir.Write("config.ini",
              "[Job]\nMinMp3 = 3.0\nMaxJob=$A\nMinSpeed=0x10\nMaxTime=abc\n[Config]\nAutoPlay=2\nShow_Wiz=no\n");
    int item = 0;
    TConfigInfo info = Loaded(item);
    EXPECT_DOUBLE_EQ(info.MinMp3, 3.0);
    EXPECT_EQ(info.MaxJob, 10);
    EXPECT_EQ(info.MinSpeed, 16);
    EXPECT_EQ(info.MaxTime, 30);  // unreadable: the default
    EXPECT_TRUE(info.AutoPlay);   // any non-zero number
    EXPECT_TRUE(info.Show_Wiz);   // not a number: the default
    SaveConfig(info, path, item);
    EXPECT_NE(File().find("MinMp3=3\n"), std::string::npos) << File();  // the file's own line ends
}

TEST_F(SettingsStore, LastTimeIsWrittenOnlyAfterMoreThanUpdateTimeDays) {
    const std::string old = "[Config]\nLastTime=" + DateTimeToText(Now() - 5.5) + "\n";
    dir.Write("config.ini", old);
    int item = 0;
    TConfigInfo info = Loaded(item);
    ASSERT_LT(std::fabs(info.LastTime - (Now() - 5.5)), 0.001);
    SaveConfig(info, path, item);  // 5 whole days, UpdateTime 5: unchanged
    EXPECT_NE(File().find("LastTime=" + DateTimeToText(info.LastTime)), std::string::npos);

    info.LastTime = Now() - 6.5;  // 6 whole days: now is written
    SaveConfig(info, path, item);
    item = 0;
    TConfigInfo reread = Loaded(item);
    EXPECT_LT(std::fabs(reread.LastTime - Now()), 1.0 / 24);
}

TEST_F(SettingsStore, ProxyKeysAreReadAndWrittenOnlyWithTheirFlags) {
    dir.Write("config.ini", "[Proxy]\nUseProxy=0\nHost=old.host\nPort=3128\nNeedPwd=1\nUserName=old\n");
    int item = 0;
    TConfigInfo info;
    info.Proxy.Host = "kept";
    LoadConfig(info, path, item);
    EXPECT_EQ(info.Proxy.Host, "kept");  // not read with UseProxy off
    EXPECT_EQ(info.Proxy.Port, 0);
    info.Proxy.Host = "new.host";
    SaveConfig(info, path, item);
    EXPECT_NE(File().find("Host=old.host"), std::string::npos);  // untouched
    EXPECT_NE(File().find("Port=3128"), std::string::npos);

    info.Proxy = {true, false, "newuser", "", "new.host", 8081};
    SaveConfig(info, path, item);
    EXPECT_NE(File().find("Host=new.host"), std::string::npos);
    EXPECT_NE(File().find("Port=8081"), std::string::npos);
    EXPECT_NE(File().find("NeedPwd=0"), std::string::npos);
    EXPECT_NE(File().find("UserName=old"), std::string::npos);  // NeedPwd off: user kept as it was

    TConfigInfo reread;
    LoadConfig(reread, path, item);
    EXPECT_TRUE(reread.Proxy.UseProxy);
    EXPECT_EQ(reread.Proxy.Port, 8081);
    EXPECT_FALSE(reread.Proxy.NeedPwd);
    EXPECT_EQ(reread.Proxy.UserName, "");
}

// Songs never land among the program's files by default: the music folder (as the desktop's
// user-dirs names it), created; the home folder where it cannot be. A SaveDir of the file stays.
TEST_F(SettingsStore, DefaultSaveFolderIsTheMusicFolder) {
    struct Case {
        const char* name;
        const char* userDirs;  // ~/.config/user-dirs.dirs, or nullptr
        const char* blocker;   // a plain file at this place in the home folder, or nullptr
        const char* config;    // config.ini
        std::string expected;
        const char* notCreated;
    };
    const Case cases[] = {
        {"music folder made", nullptr, nullptr, "", home.File("Music/"), nullptr},
        {"user-dirs name", "XDG_MUSIC_DIR=\"$HOME/我的音乐\"\n", nullptr, "[Config]\nMaxJob=3\n",
         home.File("我的音乐/"), "Music"},
        {"music folder cannot be made", nullptr, "Music", "", home.Path(), nullptr},
        {"SaveDir of the file", nullptr, nullptr, "[Config]\nSaveDir=/srv/songs\n", "/srv/songs", "Music"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(home.Path());
        std::filesystem::create_directories(home.Path());
        if (c.userDirs) home.Write(".config/user-dirs.dirs", c.userDirs);
        if (c.blocker) home.Write(c.blocker, "not a folder");
        dir.Write("config.ini", c.config);
        int item = 0;
        const TConfigInfo info = Loaded(item);
        EXPECT_EQ(info.SaveDir, c.expected) << c.name;
        if (c.expected.starts_with(home.Path())) {
            EXPECT_TRUE(std::filesystem::is_directory(c.expected)) << c.name;
        }
        if (c.notCreated) {
            EXPECT_FALSE(std::filesystem::exists(home.File(c.notCreated))) << c.name;
        }
        EXPECT_NE(info.SaveDir, AppDir()) << c.name;
    }
}

// Without a secret service the password stays in the file, across a save and a fresh load, and
// the file is readable by its owner only, whatever it was before.
TEST_F(SettingsStore, PasswordStaysInAPrivateFileWithoutASecretService) {
    dir.Write("config.ini", "[Config]\nMaxJob=2\n");
    ::chmod(path.c_str(), 0644);
    int item = 0;
    TConfigInfo info = Loaded(item);
    info.Proxy = {true, true, "alice", "s3cret-口令", "proxy.local", 8080};
    SaveConfig(info, path, item);
    EXPECT_NE(File().find("Password=s3cret-口令"), std::string::npos);
    EXPECT_EQ(Mode(), 0600);

    SecretStore::ForgetPassword(path);  // nothing of this run remembered: only the file
    TConfigInfo reread = Loaded(item);
    EXPECT_EQ(reread.Proxy.UserName, "alice");
    EXPECT_EQ(reread.Proxy.Password, "s3cret-口令");
    SaveConfig(reread, path, item);
    EXPECT_EQ(Loaded(item).Proxy.Password, "s3cret-口令");
    EXPECT_EQ(Mode(), 0600);
}

// An old file's plain password is not deleted by a save when no secret service took it, whether
// the saved record still asks for a password or not.
TEST_F(SettingsStore, PlainPasswordOfAnOldFileIsKeptWithoutASecretService) {
    for (bool needPwd : {true, false}) {
        dir.Write("config.ini", "[Proxy]\nUseProxy=1\nNeedPwd=1\nUserName=bob\nPassword=plain\n");
        ::chmod(path.c_str(), 0644);
        int item = 0;
        TConfigInfo info = Loaded(item);
        EXPECT_EQ(info.Proxy.Password, "plain");
        info.Proxy.NeedPwd = needPwd;
        SaveConfig(info, path, item);
        EXPECT_NE(File().find("Password=plain"), std::string::npos) << needPwd;
        EXPECT_EQ(Mode(), 0600) << needPwd;
    }
}

// Without a password anywhere in it the file keeps the permissions it had.
TEST_F(SettingsStore, FileWithoutPasswordKeepsItsPermissions) {
    dir.Write("config.ini", "[Config]\nMaxJob=2\n");
    ::chmod(path.c_str(), 0640);
    int item = 0;
    SaveConfig(Loaded(item), path, item);
    EXPECT_EQ(Mode(), 0640);
}

TEST_F(SettingsStore, GarbageFileReadsAsDefaults) {
    dir.Write("config.ini", "\x01\xff\xfe garbage\n[Job\nMaxJob\n=7\n[Lrc]\nLrcFont1\n");
    int item = 0;
    TConfigInfo info = Loaded(item);
    EXPECT_EQ(info.MaxJob, 5);
    EXPECT_EQ(FontToText(*info.LrcFont1), "宋体,12,,0,clWindowText,GB2312_CHARSET");
}

TEST_F(SettingsStore, UnconvertibleFontColourStopsTheLoadWithItsText) {
    dir.Write("config.ini",
              "[Job]\nMaxJob=9\n[Lrc]\nLrcFont1=Arial,14,,0,clBlue\nLrcFont2=Arial,20,B,0,notacolour\n"
              "LrcFont3=Mono,16\n[Proxy]\nUseProxy=1\nHost=h\n[Config]\nDefault_Type=2\n");
    TConfigInfo info;
    int item = 1;
    try {
        LoadConfig(info, path, item);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'notacolour' is not a valid integer value");
    }
    EXPECT_EQ(info.MaxJob, 9);  // read before the font
    EXPECT_EQ(info.LrcFont1->Name, "Arial");
    EXPECT_EQ(info.LrcFont3->Name, "宋体");  // after it: not read
    EXPECT_FALSE(info.Proxy.UseProxy);
    EXPECT_EQ(item, 1);
}

TEST_F(SettingsStore, UnwritableFileFailsWithItsPath) {
    int item = 0;
    TConfigInfo info = Loaded(item);
    // A file where the folder should be: no one can write there, root included.
    const std::string unwritable = dir.Write("notafolder", "x") + "/config.ini";
    try {
        SaveConfig(info, unwritable, item);
        FAIL() << "no error";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + unwritable);
    }
}

// A settings file that cannot be written or read is never replaced: the save fails with its path
// and the file keeps its bytes (a read-only one its mode too); the load gives the defaults.
TEST_F(SettingsStore, ReadOnlyOrUnreadableFileIsNeverReplaced) {
    struct Case {
        const char* name;
        std::function<void()> make;
        int loadedMaxJob;  // a read-only file still reads; the others give the default
    };
    const std::string original = "[Job]\r\nMaxJob=3\r\n[Proxy]\r\nHost=proxy.example\r\n";
    const Case cases[] = {
        {"read-only",
         [&] {
             dir.Write("config.ini", original);
             ::chmod(path.c_str(), 0444);
         },
         3},
        {"a folder", [&] { std::filesystem::create_directory(path); }, 5},
        {"too large to read", [&] { dir.Write("config.ini", original + std::string(5 << 20, ';')); }, 5},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(path);
        c.make();
        const auto before = std::filesystem::is_regular_file(path) ? File() : std::string();
        int item = 0;
        TConfigInfo info = Loaded(item);
        EXPECT_EQ(info.MaxJob, c.loadedMaxJob) << c.name;
        info.MaxJob = 9;
        try {
            SaveConfig(info, path, item);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const IniWriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + path) << c.name;
        }
        if (std::filesystem::is_regular_file(path)) {
            EXPECT_EQ(File(), before) << c.name;
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(path)) << c.name;
        }
        if (std::string(c.name) == "read-only") {
            EXPECT_EQ(Mode(), 0444);
        }
    }
    std::filesystem::remove_all(path);
}

}  // namespace
