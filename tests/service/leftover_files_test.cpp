// Clearing a crashed run's part and temporary files: only the program's own name forms, only
// regular files directly in the given folders, links never followed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/AtomicFile.h"
#include "service/LeftoverFiles.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

// Each case is written as a regular file in one folder and checked after a single sweep; the name
// goes into the failure message so a mismatch shows which form was misjudged.
TEST(LeftoverFiles, OnlyTheProgramsOwnNameFormsGo) {
    struct Case {
        const char* name;
        bool removed;
    };
    // The part form is a dot, the prefix and exactly six letters or digits; the temporary form is
    // a dot, a non-empty name, ".tmp", digits, a dash and digits. Each negative case breaks one of
    // these pieces.
    const Case cases[] = {
        {".vorlo-part-a1B2c3", true},                                         // a transfer's part file
        {".vorlo-part-XXXXXX", true},       {".config.ini.tmp4242-0", true},  // the atomic writer's temporary files
        {".Top3.ini.tmp17-12", true},       {".歌曲.lrc.tmp9-3", true},
        {"vorlo-part-a1B2c3", false},  // a user's files named much the same
        {".vorlo-part-a1B2c", false},       {".vorlo-part-a1B2c3d", false},
        {".vorlo-part-a1-2c3", false},      {"song.vorlo-part-a1B2c3", false},
        {"config.ini.tmp4242-0", false},    {"..tmp4242-0", false},
        {".config.ini.tmp", false},         {".config.ini.tmp4242", false},
        {".config.ini.tmp4242-", false},    {".config.ini.tmpx-0", false},
        {".config.ini.tmp42-0.bak", false}, {"月光.mp3", false},
    };
    TempFolder folder;
    for (const Case& c : cases) folder.Write(c.name, "bytes");

    RemoveLeftoverFiles({folder.Path()});

    for (const Case& c : cases) EXPECT_EQ(fs::exists(folder.File(c.name)), !c.removed) << c.name;
}

TEST(LeftoverFiles, PartFilesOfKeptJobsStay) {
    TempFolder folder;
    const std::string kept = folder.Write(".vorlo-part-keep12", "bytes so far");
    const std::string crashed = folder.Write(".vorlo-part-gone12", "a crash's");

    // The kept file's path is given in a different spelling from folder.File, together with a path
    // that does not exist; the kept file must still be recognised, and the missing entry must not
    // stop the other file from going.
    RemoveLeftoverFiles({folder.Path()}, {folder.Path() + "./.vorlo-part-keep12", folder.File("no-such-file")});

    EXPECT_EQ(TempFolder::Read(kept), "bytes so far");
    EXPECT_FALSE(fs::exists(crashed));
}

// A process killed in the middle of a settings write leaves the writer's real temporary file.
TEST(LeftoverFiles, WhatAKilledWriteLeavesIsCleared) {
    TempFolder folder;
    folder.Write("config.ini", "[Config]\nMaxJob=3\n");
    // The write runs in a child process so it can be killed with SIGKILL partway through, with no
    // chance to remove its own temporary file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 256 MB keeps the write going long enough for the parent to see the temporary file and
        // kill the child.
        WriteFileAtomically(folder.File("config.ini"), std::string(size_t{256} << 20, 'x'));
        ::_exit(0);
    }
    std::string leftover;
    // Polls up to 20000 times, 500 microseconds apart, for any entry besides config.ini, which can
    // only be the file the writer itself created.
    for (int i = 0; i < 20000 && leftover.empty(); ++i) {
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            if (entry.path().filename() != "config.ini") leftover = entry.path().string();
        if (leftover.empty()) ::usleep(500);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_FALSE(leftover.empty()) << "the write never began";
    ASSERT_TRUE(fs::exists(leftover));

    RemoveLeftoverFiles({folder.Path()});

    EXPECT_FALSE(fs::exists(leftover)) << leftover;
    // The old settings are unchanged, since the killed write never replaced them.
    EXPECT_EQ(TempFolder::Read(folder.File("config.ini")), "[Config]\nMaxJob=3\n");
}

TEST(LeftoverFiles, LinksFoldersAndSubFoldersAreLeftAlone) {
    TempFolder folder, elsewhere;
    const std::string usersFile = elsewhere.Write("diary.txt", "mine");
    const std::string link = folder.File(".vorlo-part-abc123");
    // A link named like a part file, pointing at a user's file elsewhere, must stay a link, and
    // its target must keep its bytes.
    ASSERT_EQ(::symlink(usersFile.c_str(), link.c_str()), 0);
    const std::string danglingLink = folder.File(".x.tmp1-1");
    ASSERT_EQ(::symlink(elsewhere.File("gone").c_str(), danglingLink.c_str()), 0);
    fs::create_directory(folder.File(".vorlo-part-dir123"));
    const std::string nested = folder.Write("album/.vorlo-part-zzz999", "part");
    const std::string fifo = folder.File(".vorlo-part-fifo12");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // The folder that does not exist must be passed over without stopping the sweep of the first
    // one.
    RemoveLeftoverFiles({folder.Path(), folder.File("no-such-folder")});

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(danglingLink));
    EXPECT_EQ(TempFolder::Read(usersFile), "mine");
    EXPECT_TRUE(fs::is_directory(folder.File(".vorlo-part-dir123")));
    EXPECT_TRUE(fs::exists(nested));
    // The FIFO, the folder and the file one level down all carry names of the program's forms yet
    // stay, since only regular files directly in a listed folder are removed.
    EXPECT_TRUE(fs::exists(fs::symlink_status(fifo)));
}
