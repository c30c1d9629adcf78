/*
 * Checks the profile file reader and writer. IniFile reads and edits one file on disk, while
 * IniDocument holds parsed text in memory and saves it whole. Names compare without case, values
 * are cut to 2047 characters, new files get CRLF and existing line ends are kept. A write goes
 * through a temporary file, keeps the target's permissions and throws IniWriteError on failure.
 * Files over kMaxIniFileBytes or kMaxIniLines are unreadable and never rewritten, and memory stays
 * near the file's own size.
 */
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "support/MemoryPeak.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace {

// One read: the file text, the section and key asked for, and the value expected back.
struct ReadCase {
    const char* name;
    std::string file;
    std::string section, key;
    std::string expected;  // "<default>" when the key counts as missing
};

}  // namespace

TEST(IniFile, ReadsByTheProfileRules) {
    const std::string longValue(3000, 'x');
    const ReadCase cases[] = {
        {"case-insensitive names", "[Config]\r\nSaveDir=/music\r\n", "config", "SAVEDIR", "/music"},
        {"blanks around names and value", "  [ Job ]  \nMaxJob  =   7  \n", "Job", "MaxJob", "7"},
        {"double quotes", "[A]\nk=\"  quoted  \"\n", "A", "k", "  quoted  "},
        {"single quotes", "[A]\nk='x'\n", "A", "k", "x"},
        {"only one pair of quotes", "[A]\nk=\"\"x\"\"\n", "A", "k", "\"x\""},
        {"unmatched quotes kept", "[A]\nk=\"x'\n", "A", "k", "\"x'"},
        {"value after the first =", "[A]\nk=a=b\n", "A", "k", "a=b"},
        {"first of repeated keys", "[A]\nk=1\nk=2\n", "A", "k", "1"},
        {"first of repeated sections", "[A]\nk=1\n[B]\n[a]\nk=2\n", "A", "k", "1"},
        {"key in another section", "[A]\nk=1\n[B]\nj=2\n", "B", "k", "<default>"},
        {"comment line", "[A]\n;k=1\n", "A", "k", "<default>"},
        {"key before any section", "k=1\n[A]\n", "A", "k", "<default>"},
        {"2047 characters at most", "[A]\nk=" + longValue + "\n", "A", "k", std::string(2047, 'x')},
        {"2047 characters, not bytes", "[A]\nk=" + std::string(2047, 'x') + "中文\n", "A", "k", std::string(2047, 'x')},
        {"GBK file", "[Lrc]\r\n\xB8\xE8=\xD6\xD0\xCE\xC4\r\n", "Lrc", "歌", "中文"},
        {"UTF-8 file with BOM", "\xEF\xBB\xBF[A]\nk=中\n", "A", "k", "中"},
    };
    TempFolder dir;
    // Each case writes over the same file and opens it afresh.
    for (const auto& c : cases) {
        IniFile ini(dir.Write("case.ini", c.file));
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected) << c.name;
    }
}

TEST(IniFile, NumbersAndFlags) {
    TempFolder dir;
    IniFile ini(dir.Write("n.ini",
                          "[N]\ndec=-42\nhex=$1F\nhex2=0x10\nbad=12a\nempty=\nbig=99999999999\nall=$FFFFFFFF\n"
                          "f1=3.0\nf2=0.2\nf3=1e3\nfbad=1,5\nfinf=inf\nb0=0\nb2=2\nbtext=yes\n"));
    EXPECT_EQ(ini.ReadInteger("N", "dec", 0), -42);
    EXPECT_EQ(ini.ReadInteger("N", "hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("N", "hex2", 0), 16);
    EXPECT_EQ(ini.ReadInteger("N", "bad", 5), 5);
    EXPECT_EQ(ini.ReadInteger("N", "empty", 5), 5);
    // A decimal beyond the 32-bit range falls back to the default, but $FFFFFFFF reads as -1.
    EXPECT_EQ(ini.ReadInteger("N", "big", 5), 5);
    EXPECT_EQ(ini.ReadInteger("N", "all", 5), -1);
    EXPECT_EQ(ini.ReadFloat("N", "f1", 0), 3.0);
    EXPECT_EQ(ini.ReadFloat("N", "f2", 0), 0.2);
    EXPECT_EQ(ini.ReadFloat("N", "f3", 0), 1000.0);
    // A comma as decimal point and inf are both refused.
    EXPECT_EQ(ini.ReadFloat("N", "fbad", 7.5), 7.5);
    EXPECT_EQ(ini.ReadFloat("N", "finf", 7.5), 7.5);
    EXPECT_FALSE(ini.ReadBool("N", "b0", true));
    // Any nonzero number counts as true; a word such as yes is not a number, so the default comes
    // back.
    EXPECT_TRUE(ini.ReadBool("N", "b2", false));
    EXPECT_TRUE(ini.ReadBool("N", "btext", true));
    EXPECT_FALSE(ini.ReadBool("N", "btext", false));

    ini.WriteFloat("N", "f1", 3.0);
    ini.WriteFloat("N", "f2", 0.2);
    ini.WriteFloat("N", "f4", 0.1 + 0.2);
    ini.WriteFloat("N", "f5", 1.0 / 3.0);
    ini.WriteBool("N", "b2", true);
    ini.WriteInteger("N", "dec", -7);
    // Floats are written with 15 significant digits and trailing zeros dropped. So 0.1 + 0.2 gives
    // 0.300000000000000, written as 0.3, and 1/3 keeps fifteen threes.
    EXPECT_EQ(ini.ReadString("N", "f1", ""), "3");
    EXPECT_EQ(ini.ReadString("N", "f2", ""), "0.2");
    EXPECT_EQ(ini.ReadString("N", "f4", ""), "0.3");
    EXPECT_EQ(ini.ReadString("N", "f5", ""), "0.333333333333333");
    EXPECT_EQ(ini.ReadString("N", "b2", ""), "1");
    EXPECT_EQ(ini.ReadString("N", "dec", ""), "-7");
}

TEST(IniFile, WritesInPlaceAppendsKeysToTheirSectionAndSectionsAtTheEnd) {
    TempFolder dir;
    IniFile ini(dir.Write("w.ini", "; settings\n[Job]\nMaxJob=5\n\n[Config]\nsavedir = /old\n"));
    ini.WriteString("job", "MINSPEED", "9");       // new key: at the end of its section, before the blank line
    ini.WriteString("CONFIG", "SaveDir", "/new");  // existing key keeps its spelling and its place
    ini.WriteString("Proxy", "Host", "h");         // new section at the end
    ini.WriteString("Lrc", "a", "1");
    // The blanks around = are dropped from the rewritten savedir line, and new sections follow in
    // the order they were written.
    EXPECT_EQ(TempFolder::Read(ini.FileName()),
              "; settings\n[Job]\nMaxJob=5\nMINSPEED=9\n\n[Config]\nsavedir=/new\n[Proxy]\nHost=h\n[Lrc]\na=1\n");
}

TEST(IniFile, NewFilesUseCrlfAndExistingLineEndsAreKept) {
    TempFolder dir;
    // The file does not exist yet; the first write creates it.
    IniFile fresh(dir.File("new.ini"));
    fresh.WriteInteger("Job", "MaxJob", 5);
    fresh.WriteBool("Config", "Show_Wiz", false);
    EXPECT_EQ(TempFolder::Read(fresh.FileName()), "[Job]\r\nMaxJob=5\r\n[Config]\r\nShow_Wiz=0\r\n");

    IniFile crlf(dir.Write("crlf.ini", "[A]\r\nk=1\r\n"));
    crlf.WriteString("A", "j", "2");
    EXPECT_EQ(TempFolder::Read(crlf.FileName()), "[A]\r\nk=1\r\nj=2\r\n");

    IniFile lf(dir.Write("lf.ini", "[A]\nk=1"));  // no final line end
    lf.WriteString("A", "k", "3");
    // The rewritten file gains the missing final line end.
    EXPECT_EQ(TempFolder::Read(lf.FileName()), "[A]\nk=3\n");
}

TEST(IniFile, LineBreaksInNamesAndValuesAddNoLines) {
    TempFolder dir;
    IniFile ini(dir.File("b.ini"));
    ini.WriteString("A", "k", "one\r\ntwo\n[Evil]\nx=1");
    ini.WriteString("A\nB", "k\rj", "v");
    // Each CR and each LF became a blank, so CRLF gives two blanks and no [Evil] section appears.
    EXPECT_EQ(ini.ReadString("A", "k", ""), "one  two [Evil] x=1");
    EXPECT_FALSE(ini.SectionExists("Evil"));
    // Names are cleaned the same way, so the pair is found under the blanked spellings.
    EXPECT_EQ(ini.ReadString("A B", "k j", ""), "v");
}

TEST(IniFile, GbkFileIsReadAndRewrittenAsUtf8) {
    TempFolder dir;
    IniFile ini(dir.Write("gbk.ini", Utf8ToGb18030("[Lrc]\r\n歌曲=歌词.lrc\r\n")));
    ini.WriteString("Lrc", "新歌", "新.lrc");
    // The rewritten file is UTF-8 and keeps the CRLF line ends of the GBK file.
    EXPECT_EQ(TempFolder::Read(ini.FileName()), "[Lrc]\r\n歌曲=歌词.lrc\r\n新歌=新.lrc\r\n");
}

TEST(IniFile, KeyListInFileOrderCutAt16KB) {
    TempFolder dir;
    IniFile small(dir.Write("k.ini", "[A]\nb=1\nA=2\n;c=3\nB=4\njunk\nc=5\n[B]\nx=1\n"));
    // Comment lines and junk without = are skipped, and B is dropped as a repeat of b because
    // names compare without case.
    EXPECT_EQ(small.ReadSectionKeys("a"), (std::vector<std::string>{"b", "A", "c"}));
    EXPECT_TRUE(small.ReadSectionKeys("missing").empty());

    // 2000 names of 9 characters take 20,000 bytes with their NULs: the list stops inside 16 KB.
    std::string text = "[Big]\n";
    for (int i = 0; i < 2000; ++i) text += "key" + std::to_string(100000 + i) + "=v\n";
    IniFile big(dir.Write("big.ini", text));
    const auto keys = big.ReadSectionKeys("Big");
    // Starts at 1 for the list's closing NUL. 1638 whole names take 16380 bytes, 16381 with that
    // NUL; the 1639th name fits only as ke plus its NUL, which reaches exactly 16384.
    size_t bytes = 1;
    for (const auto& k : keys) bytes += k.size() + 1;
    EXPECT_LE(bytes, 16384u);
    EXPECT_GE(bytes, 16384u - 10);
    EXPECT_EQ(keys.front(), "key100000");
    EXPECT_EQ(keys[1637], "key101637");
    EXPECT_EQ(keys.size(), 1639u);
    EXPECT_EQ(keys.back(), "ke");  // the last name is cut where the buffer ends
}

TEST(IniFile, DeleteKeyAndEraseSection) {
    TempFolder dir;
    IniFile ini(dir.Write("d.ini", "[A]\nk=1\nj=2\n[B]\nx=1\n[a]\nz=3\n"));
    // Key names match without case.
    ini.DeleteKey("A", "K");
    EXPECT_FALSE(ini.ValueExists("A", "k"));
    EXPECT_EQ(ini.ReadString("A", "j", ""), "2");
    // Removes both [A] and [a], since both match a.
    ini.EraseSection("a");
    EXPECT_EQ(TempFolder::Read(ini.FileName()), "[B]\nx=1\n");
}

TEST(IniFile, FailedWriteThrowsAndLeavesNoTemporaryFile) {
    TempFolder dir;
    auto expectWriteError = [](const std::function<void()>& write, const std::string& path) {
        try {
            write();
            ADD_FAILURE() << "no error for " << path;
        } catch (const IniWriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
        }
    };
    // A folder that is a file: nothing can be created there, not even by root.
    const std::string noFolder = dir.Write("plain", "x") + "/config.ini";
    expectWriteError([&] { IniFile(noFolder).WriteInteger("Job", "MaxJob", 5); }, noFolder);

    // The target is a folder: the temporary file is written but cannot replace it.
    const std::string folderTarget = dir.Path() + "config.ini";
    std::filesystem::create_directories(folderTarget + "/inside");
    IniDocument doc;
    doc.WriteInteger("Job", "MaxJob", 5);
    expectWriteError([&] { doc.Save(folderTarget); }, folderTarget);
    expectWriteError([&] { IniFile(folderTarget).WriteInteger("Job", "MaxJob", 5); }, folderTarget);

    // Only the two entries the test made remain, so the failed writes left no temporary file.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"config.ini", "plain"}));
}

TEST(IniFile, WriteKeepsFilePermissions) {
    TempFolder dir;
    const std::string path = dir.Write("p.ini", "[A]\nk=1\n");
    chmod(path.c_str(), 0640);
    // Rewriting the file still leaves mode 0640.
    IniFile(path).WriteString("A", "k", "2");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(IniFile, GarbageHugeLinesAndManyKeysStayFast) {
    TempFolder dir;
    std::string garbage;
    // 300000 bytes of mixed values, followed by a 100 KB value and a 100 KB line of brackets.
    for (int i = 0; i < 300000; ++i) garbage += static_cast<char>((i * 7919u) % 256);
    garbage += "\n[A]\nk=" + std::string(100 * 1024, 'v') + "\n" + std::string(100 * 1024, '[') + "\n";
    IniFile junk(dir.Write("junk.ini", garbage));
    // The huge value is still cut to 2047 characters, and a write into the same file still works.
    EXPECT_EQ(junk.ReadString("A", "k", "").size(), 2047u);
    junk.WriteString("A", "j", "1");
    EXPECT_EQ(junk.ReadString("A", "j", ""), "1");

    IniDocument cache;
    for (int i = 0; i < 20000; ++i) cache.WriteString("Top", "Title" + std::to_string(i), "歌名" + std::to_string(i));
    cache.Save(dir.File("cache.ini"));
    IniDocument loaded = IniDocument::Load(dir.File("cache.ini"));
    int found = 0;
    // Names were written in mixed case and are looked up in lower case; all 20000 must come back.
    for (int i = 0; i < 20000; ++i)
        found += loaded.ReadString("top", "title" + std::to_string(i), "") == "歌名" + std::to_string(i);
    EXPECT_EQ(found, 20000);
}

TEST(IniFile, EmptyLinesStayWhereTheyAreThroughEdits) {
    TempFolder dir;
    IniFile ini(dir.Write("e.ini", "\n\n[A]\n\nk=1\n\n\nj=2\n \n\n[B]\nx=1\n\n"));
    ini.DeleteKey("A", "k");
    ini.WriteString("A", "m", "3");  // after the last key, before the blank and empty lines
    ini.WriteString("B", "y", "4");
    ini.DeleteKey("B", "x");
    EXPECT_EQ(TempFolder::Read(ini.FileName()), "\n\n[A]\n\n\n\nj=2\nm=3\n \n\n[B]\ny=4\n\n");
}

TEST(IniFile, FilesOverTheCeilingAreUnreadableAndNeverReplaced) {
    TempFolder dir;
    const std::string head = "[A]\nk=1\n";
    // A file of exactly kMaxIniFileBytes is still read.
    const std::string atCeiling = head + std::string(kMaxIniFileBytes - head.size(), '\n');
    IniFile at(dir.Write("at.ini", atCeiling));
    EXPECT_EQ(at.ReadString("A", "k", ""), "1");

    // One byte over: nothing reads, the write throws and the file is left as it was, byte for
    // byte.
    const std::string over = head + std::string(kMaxIniFileBytes - head.size() + 1, '\n');
    IniFile big(dir.Write("over.ini", over));
    EXPECT_EQ(big.ReadString("A", "k", "none"), "none");
    EXPECT_FALSE(big.SectionExists("A"));
    EXPECT_THROW(big.WriteString("A", "j", "2"), IniWriteError);
    EXPECT_EQ(TempFolder::Read(big.FileName()), over);
}

// 20 MB of nothing but line breaks used to take a string per empty line: about 1 GB.
TEST(IniFile, LineBreakFloodCostsAboutItsOwnSize) {
    constexpr size_t kMB = size_t(1) << 20;
    for (const std::string lineBreak : {"\n", "\r\n"}) {
        std::string text = "[A]\nk=1";
        while (text.size() < 20 * kMB) text += lineBreak;
        text += "j=2" + lineBreak;
        IniDocument doc;
        EXPECT_LT(PeakMemoryGrowth([&] { doc = IniDocument::Parse(text); }), 100 * kMB) << lineBreak.size();
        // The flood of breaks between k and j does not end section A.
        EXPECT_EQ(doc.ReadSectionKeys("A"), (std::vector<std::string>{"k", "j"}));
    }
}

// Tiny lines cost far more than their bytes (a section per "[]"): a file of more lines than any
// settings, cache or association file has is unreadable, and memory stays a small multiple of size.
TEST(IniFile, FloodOfTinyLinesIsRefusedWithinMemory) {
    TempFolder dir;
    for (const std::string line : {"[]\n", "[n]\r\n", "a\n"}) {
        std::string text = "[A]\nk=1\n";
        while (text.size() + line.size() <= kMaxIniFileBytes) text += line;
        const std::string path = dir.Write("flood.ini", text);
        IniDocument doc;
        EXPECT_LT(PeakMemoryGrowth([&] { doc = IniDocument::Load(path); }), 5 * text.size()) << line;
        EXPECT_FALSE(doc.HasSection("A")) << line;
        EXPECT_THROW(IniFile(path).WriteString("A", "j", "2"), IniWriteError) << line;
        EXPECT_EQ(TempFolder::Read(path), text);
    }
    std::string within = "[A]\nk=1\n";
    // Counting from 2 to kMaxIniLines - 1 adds kMaxIniLines - 2 lines, so with [A] and k=1 the
    // text has exactly kMaxIniLines lines, and it still parses.
    for (size_t i = 2; i < kMaxIniLines; ++i) within += "a\n";
    EXPECT_TRUE(IniDocument::Parse(within).HasKey("A", "k"));
}
