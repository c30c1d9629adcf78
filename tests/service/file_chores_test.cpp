/*
 * Exercises the path and file helpers from WebHelpers against a real temporary folder. It covers
 * adding a trailing separator, finding the temp folder from TMPDIR, and deleting read-only files,
 * trees and symbolic links. It also checks the in-use test built on exclusive flock locks, moving
 * files to the trash under XDG_DATA_HOME, the small text helpers, and reading a version block from
 * an executable. Tests that change environment variables put back the earlier value, or unset it,
 * before they return, so later tests in the process see the original environment.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "service/WebHelpers.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

TEST(FileChores, AppendBackslashAndTempFolder) {
    EXPECT_EQ(AppendBackslash(""), "");
    EXPECT_EQ(AppendBackslash("/music"), "/music/");
    EXPECT_EQ(AppendBackslash("/music/"), "/music/");

    TempFolder folder;
    // Path() ends in a separator, so dropping its last character gives TMPDIR without one, and
    // GetTempFolder is expected to add the slash back.
    const std::string dir = folder.Path().substr(0, folder.Path().size() - 1);
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", dir.c_str(), 1);
    EXPECT_EQ(GetTempFolder(), dir + "/");
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(FileChores, DeletePathRemovesReadOnlyFilesAndFolders) {
    TempFolder folder;
    const std::string file = folder.Write("song.mp3", "data");
    // The owner keeps read but loses write; DeletePath is still expected to remove the file.
    fs::permissions(file, fs::perms::owner_read, fs::perm_options::replace);
    EXPECT_TRUE(DeletePath(file, false));
    EXPECT_FALSE(fs::exists(file));

    folder.Write("album/inner/a.lrc", "x");
    const std::string readOnlyInner = folder.File("album/inner");
    // The inner folder keeps read and search but loses write, so its entry a.lrc cannot be
    // unlinked until that write bit is given back; deleting the whole album must still succeed.
    fs::permissions(readOnlyInner, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    EXPECT_TRUE(DeletePath(folder.File("album"), false));
    EXPECT_FALSE(fs::exists(folder.File("album")));

    // A missing path and an empty path both report false rather than success.
    EXPECT_FALSE(DeletePath(folder.File("missing.mp3"), false));
    EXPECT_FALSE(DeletePath("", false));
}

TEST(FileChores, DeletePathKeepsALinksTarget) {
    TempFolder folder;
    const std::string target = folder.Write("keep/precious.txt", "x");
    fs::permissions(target, fs::perms::owner_read, fs::perm_options::replace);
    // The link points at a folder holding a read-only file; deleting the link must neither follow
    // it nor touch that file's permissions.
    fs::create_directory_symlink(folder.File("keep"), folder.File("link"));
    EXPECT_TRUE(DeletePath(folder.File("link"), false));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST(FileChores, InUseFilesAndTheThreeLetterRule) {
    TempFolder folder;
    // The rule looks at the first dot in the whole path, so a dot in the temporary folder would
    // move it and the expectations below would no longer hold.
    ASSERT_EQ(folder.Path().find('.'), std::string::npos) << "the rule needs a temporary folder without dots";
    const std::string song = folder.Write("song.mp3", "data");
    const std::string lyrics = folder.Write("song.lrc1", "data");
    EXPECT_FALSE(IsFileInUse(song));
    EXPECT_FALSE(IsFileInUse(folder.File("missing.mp3")));
    EXPECT_FALSE(IsFileInUse(folder.Path()));

    // Both files are opened read-only and locked with LOCK_EX from this same process; IsFileInUse
    // must still see the lock.
    const int holder = ::open(song.c_str(), O_RDONLY);
    const int holder2 = ::open(lyrics.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    ASSERT_EQ(::flock(holder2, LOCK_EX), 0);
    EXPECT_TRUE(IsFileInUse(song));
    EXPECT_FALSE(DeletePath(song, false));  // in use, three letters after the path's first dot
    EXPECT_TRUE(fs::exists(song));
    EXPECT_TRUE(DeletePath(lyrics, false));  // four letters: the rule does not hold it back
    ::close(holder);
    ::close(holder2);
    // Closing the descriptors releases both locks, so the same song is reported free and can now
    // be deleted.
    EXPECT_FALSE(IsFileInUse(song));
    EXPECT_TRUE(DeletePath(song, false));
}

TEST(FileChores, DeletePathToTheRecycleBin) {
    TempFolder folder;
    const char* oldHome = std::getenv("HOME");
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string savedHome = oldHome ? oldHome : "", savedData = oldData ? oldData : "";
    // HOME and XDG_DATA_HOME point inside the temporary folder, so the trash is created under
    // data/Trash there and not in the real user's home.
    setenv("HOME", folder.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", folder.File("data").c_str(), 1);
    fs::create_directory(folder.File("data"));

    const std::string file = folder.Write("music/old.mp3", "data");
    EXPECT_TRUE(DeletePath(file, true));
    EXPECT_FALSE(fs::exists(file));
    // The file keeps its base name under Trash/files after the move.
    EXPECT_TRUE(fs::exists(folder.File("data/Trash/files/old.mp3")));

    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    if (oldData)
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(FileChores, SmallTextRoutines) {
    // Only type codes 0, 1, 2 and 6 map to an extension; 3 and a negative code give an empty
    // string.
    EXPECT_EQ(SongTypeExtension(0), ".mp3");
    EXPECT_EQ(SongTypeExtension(1), ".rm");
    EXPECT_EQ(SongTypeExtension(2), ".wma");
    EXPECT_EQ(SongTypeExtension(6), ".swf");
    EXPECT_EQ(SongTypeExtension(3), "");
    EXPECT_EQ(SongTypeExtension(-1), "");

    EXPECT_EQ(RandomLetters(0), "");
    EXPECT_EQ(RandomLetters(-3), "");
    const std::string letters = RandomLetters(64);
    ASSERT_EQ(letters.size(), 64u);
    for (char c : letters) EXPECT_TRUE(c >= 'a' && c <= 'z') << c;
    // Two separate 16-letter draws are compared; they would match only by a very rare chance.
    EXPECT_NE(RandomLetters(16), RandomLetters(16));
}

TEST(FileVersion, ReadsTheBuildsVersionNote) {
    TVersionBlock block{};
    GetFileVersion("/proc/self/exe", block);
    // block[2] packs major into the high 16 bits and minor into the low 16, so 1.2 gives
    // 0x00010002; block[3] holds patch in the high half and block[4] repeats block[2].
    EXPECT_EQ(block[0], 0xFEEF04BDu);
    EXPECT_EQ(block[2], (uint32_t{VORLO_VERSION_MAJOR} << 16) | VORLO_VERSION_MINOR);
    EXPECT_EQ(block[3], uint32_t{VORLO_VERSION_PATCH} << 16);
    EXPECT_EQ(block[4], block[2]);

    TempFolder folder;
    TVersionBlock untouched;
    untouched.fill(7);
    // A text file, a three-byte file with only the start of an ELF header, a missing path and
    // /bin/sh each must leave the block exactly as it was, still filled with 7s.
    for (const std::string& path : {folder.Write("plain.txt", "not an executable"),
                                    folder.Write("short",
                                                 "\x7F"
                                                 "EL"),
                                    folder.File("missing"), std::string("/bin/sh")}) {
        TVersionBlock b = untouched;
        GetFileVersion(path, b);
        EXPECT_EQ(b, untouched) << path;
    }
}
