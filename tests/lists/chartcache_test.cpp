// The chart cache files: what a save writes, what a load gives back, and bad files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "lists/core/ChartCache.h"
#include "service/TextTrim.h"
#include "platform/IniFile.h"
#include "service/ConfigInfo.h"
#include "support/TempFolder.h"

namespace {

// Builds a list shaped like a parse result: one row per triple, in order, then one empty row, so
// the save and load code sees the same trailing row a real parse leaves.
TSongSInfo ParsedList(const std::vector<std::array<std::string, 3>>& songs) {
    TSongSInfo list;
    for (const auto& s : songs) {
        TSongRow row = list.Add();
        row->Title = s[0];
        row->Singer = s[1];
        row->SearchUrl = s[2];
    }
    list.Add();  // the trailing empty row a parse leaves
    return list;
}

// The file as one profile write per key would leave it, file opened and rewritten each time.
void SaveRowByRow(const std::string& path, const TSongSInfo& list) {
    IniFile file(path);
    // Stops one short of Count so the trailing empty row from ParsedList is never written; each
    // title is trimmed once and used both as the key under [List] and as the name of its own
    // section, so a later row with a title IniFile treats as the same one rewrites that section.
    for (int i = 0; i + 1 < list.Count(); ++i) {
        const std::string title = TrimBlanks(list[i]->Title);
        file.WriteString("List", title, "");
        file.WriteString(title, "Singer", TrimBlanks(list[i]->Singer));
        file.WriteString(title, "SUrl", TrimBlanks(list[i]->SearchUrl));
    }
}

// Copies every row, empty ones included, into plain triples so a whole list can be compared with
// EXPECT_EQ and printed on failure.
std::vector<std::array<std::string, 3>> Rows(const TSongSInfo& list) {
    std::vector<std::array<std::string, 3>> rows;
    for (const TSongRow& r : list) rows.push_back({r->Title, r->Singer, r->SearchUrl});
    return rows;
}

// Fixture for the file tests; gtest builds a new one per test, so each test gets its own
// TempFolder.
class ChartCacheTest : public ::testing::Test {
protected:
    // Points the app folder at the temp folder so ChartCachePath and ChartCacheFolder resolve
    // inside it; a file written as "Cache/Top1.ini" is what ChartCachePath(1) reads.
    void SetUp() override { SetAppDir(dir.Path()); }
    TempFolder dir;
};

// The old file is replaced whole: the result is what row-by-row writes into a new file give.
TEST_F(ChartCacheTest, SaveReplacesTheFileWithWhatRowByRowWritesWouldGive) {
    // The old file holds "old song", which the new list lacks, and "song b", which the new list
    // spells "Song B", so only a full replacement matches the reference built in an empty file.
    const std::string old =
        "[List]\r\nold song=\r\nsong b=\r\n\r\n[old song]\r\nSinger=old\r\nSUrl=http://o\r\n\r\n"
        "[song b]\r\nSinger=before\r\nSUrl=http://before\r\n";
    const std::string viaDocument = dir.Write("Cache/a.ini", old);
    const std::string viaProfile = dir.File("Cache/b.ini");
    // The rows cover blanks to trim, an "=" inside a title, non-ASCII text and one title repeated
    // in another case, each of which the two writers must treat alike.
    const TSongSInfo list = ParsedList({{" Song A ", " Singer A ", " http://a "},
                                        {"Song B", "later", "http://b"},
                                        {"x=y", "eq", "http://eq"},
                                        {"歌曲 三", "歌手", "http://c/m?word=歌曲"},
                                        {"SONG B", "latest", "http://b2"}});

    SaveChartCache(viaDocument, list);
    SaveRowByRow(viaProfile, list);

    // A byte comparison, so line endings, section order and text encoding must all agree, not just
    // the parsed values.
    EXPECT_EQ(TempFolder::Read(viaDocument), TempFolder::Read(viaProfile));
}

TEST_F(ChartCacheTest, LoadGivesSongsBackWithTheFileRules) {
    // The cache folder is not made by the save here, so it is created before the file is written.
    const std::string path = ChartCachePath(3);
    std::filesystem::create_directories(ChartCacheFolder());
    SaveChartCache(path,
                   ParsedList({{"one", "s1", "u1"}, {"two", "s2", "u2"}, {"One", "s3", "u3"}, {"a=b", "s4", "u4"}}));
    TSongSInfo list;
    // Three rows come back from four songs plus the trailing row: "One" merges into the first
    // "one" with its later singer and link, and "a=b" reads back under the cut name "a" with empty
    // fields.
    LoadChartCache(path, list);
    // Same title stored once with the later values; "=" cuts the title.
    const std::vector<std::array<std::string, 3>> expected = {{"one", "s3", "u3"}, {"two", "s2", "u2"}, {"a", "", ""}};
    EXPECT_EQ(Rows(list), expected);
}

TEST_F(ChartCacheTest, SongsThatLeftTheChartLeaveTheFile) {
    const std::string path = ChartCachePath(2);
    std::filesystem::create_directories(ChartCacheFolder());
    SaveChartCache(path, ParsedList({{"gone", "g", "ug"}, {"stays", "s", "us"}}));
    // The second save must drop "gone" both from the loaded list and from the file text, as the
    // find below checks.
    SaveChartCache(path, ParsedList({{"stays", "s2", "us2"}, {"new", "n", "un"}}));
    TSongSInfo list;
    LoadChartCache(path, list);
    const std::vector<std::array<std::string, 3>> expected = {{"stays", "s2", "us2"}, {"new", "n", "un"}};
    EXPECT_EQ(Rows(list), expected);
    EXPECT_EQ(TempFolder::Read(path).find("gone"), std::string::npos);
}

TEST_F(ChartCacheTest, AwkwardTitlesCorruptNoOtherSong) {
    const std::string path = ChartCachePath(0);
    std::filesystem::create_directories(ChartCacheFolder());
    // Each title carries something that could break a line-based file: a CR LF pair, a "]",
    // nothing at all, a leading "[" and a leading ";"; "first" and "last" bracket them to catch
    // damage spreading to neighbours.
    SaveChartCache(path, ParsedList({{"first", "f", "uf"},
                                     {"line\r\nbreak", "lb", "ulb"},
                                     {"close]bracket", "cb", "ucb"},
                                     {"", "no title", "unt"},
                                     {"[live] song", "lv", "ulv"},
                                     {";semi", "sc", "usc"},
                                     {"last", "l", "ul"}}));
    TSongSInfo list;
    LoadChartCache(path, list);
    std::map<std::string, std::array<std::string, 2>> byTitle;
    // Keyed by title; the operator[] lookups below insert empty entries for titles that are
    // missing, but none of them is "", so the count check at the end still only sees what the load
    // produced.
    for (const TSongRow& r : list) byTitle[r->Title] = {r->Singer, r->SearchUrl};
    EXPECT_EQ(byTitle["first"], (std::array<std::string, 2>{"f", "uf"}));
    EXPECT_EQ(byTitle["last"], (std::array<std::string, 2>{"l", "ul"}));
    // Worked cases: the CR LF becomes two blanks, a leading "[" or ";" becomes its full-width
    // form, and a "]" later in the title stays as typed.
    EXPECT_EQ(byTitle["line  break"], (std::array<std::string, 2>{"lb", "ulb"}));
    EXPECT_EQ(byTitle["close]bracket"], (std::array<std::string, 2>{"cb", "ucb"}));
    EXPECT_EQ(byTitle["［live] song"], (std::array<std::string, 2>{"lv", "ulv"}));
    EXPECT_EQ(byTitle["；semi"], (std::array<std::string, 2>{"sc", "usc"}));
    EXPECT_EQ(byTitle.count(""), 0u);
    // Seven songs minus the untitled one leave six rows.
    EXPECT_EQ(list.Count(), 6);
}

TEST_F(ChartCacheTest, GarbageFileLoadsWithoutHarmAndTakesNewSongs) {
    std::string garbage;
    // Fills 200000 bytes with values spread over all of 0 to 255, so NUL, CR, LF, "[" and "=" all
    // occur after the [List] header.
    for (int i = 0; i < 200000; ++i) garbage += static_cast<char>((i * 7919 + i / 13) % 256);
    const std::string path = dir.Write("Cache/Top5.ini", "[List]\r\n" + garbage);
    TSongSInfo list;
    LoadChartCache(path, list);  // whatever it finds, it does not crash

    // The same list object is reused without clearing, so the checks search for the new songs
    // instead of comparing the whole list.
    SaveChartCache(path, ParsedList({{"fresh", "f", "uf"}, {"song", "s", "us"}}));
    LoadChartCache(path, list);
    bool fresh = false, song = false;
    for (const TSongRow& r : list) {
        fresh = fresh || (r->Title == "fresh" && r->Singer == "f" && r->SearchUrl == "uf");
        song = song || (r->Title == "song" && r->Singer == "s");
    }
    EXPECT_TRUE(fresh && song);
}

TEST_F(ChartCacheTest, ManyKeysLoadOnlySixteenKilobytesOfNames) {
    std::string text = "[List]\r\n";
    // Twenty thousand names under [List], each followed later by its own section, far more than
    // the load takes.
    for (int i = 0; i < 20000; ++i) text += "song number " + std::to_string(i) + "=\r\n";
    for (int i = 0; i < 20000; ++i)
        text += "[song number " + std::to_string(i) + "]\r\nSinger=s" + std::to_string(i) + "\r\nSUrl=u\r\n";
    const std::string path = dir.Write("Cache/Top4.ini", text);
    TSongSInfo list;
    const auto start = std::chrono::steady_clock::now();
    LoadChartCache(path, list);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_GT(list.Count(), 100);
    EXPECT_LT(list.Count(), 20000);
    size_t bytes = 0;
    // Counts each name's text plus one byte; by this count names 0 to 999 alone take 15890 bytes,
    // so the 16384 cap allows only a few dozen more.
    for (const TSongRow& r : list) bytes += r->Title.size() + 1;
    EXPECT_LE(bytes, 16384u);
    // The names that do load start from the top of [List] and keep its order.
    EXPECT_EQ(list[0]->Title, "song number 0");
    // The last loaded row still carries the singer of its own section, so each name was matched to
    // its section.
    EXPECT_EQ(list[list.Count() - 1]->Singer, "s" + std::to_string(list.Count() - 1));
    EXPECT_LT(seconds, 30.0);  // only a guard against a hang, not a timing test
}

TEST_F(ChartCacheTest, OneSongIsNoDataAndAMissingFileLeavesTheList) {
    TSongSInfo list;
    list.Add()->Title = "kept";
    // Chart 7 has no file in this folder yet, so the load must leave the existing row alone.
    LoadChartCache(ChartCachePath(7), list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0]->Title, "kept");

    const std::string path = dir.Write("Cache/Top7.ini", "[List]\r\nalone=\r\n[alone]\r\nSinger=x\r\n");
    // A file with one song replaces the list, yet ChartHasData treats a single row as no data,
    // unlike ParsedList's one song plus trailing row.
    LoadChartCache(path, list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0]->Title, "alone");
    EXPECT_FALSE(ChartHasData(list));
}

TEST(ChartCacheFreshness, WholeDaysAgainstUpdateTime) {
    struct Case {
        double now, last;
        int update;
        bool fresh;
    };
    // Times are in days; fresh holds while the whole days elapsed do not exceed the update limit,
    // for example 103.5 minus 100.0 is 3.5, counted as 3 against a limit of 3, and a last time
    // later than now counts as fresh.
    const Case cases[] = {
        {100.0, 100.0, 0, true},                            // same moment
        {100.9, 100.0, 0, true},                            // under a day
        {101.0, 100.0, 0, false},                           // one whole day over a limit of 0
        {103.5, 100.0, 3, true},                            // 3 days equal the limit
        {104.0, 100.0, 3, false}, {100.0, 120.0, 0, true},  // last time in the future
    };
    for (const Case& c : cases)
        EXPECT_EQ(CacheIsFresh(c.last, c.update, c.now), c.fresh) << c.now << " " << c.last << " " << c.update;
}

TEST_F(ChartCacheTest, RefreshSaveWritesOnlyFetchedChartsWithData) {
    TChartLists charts;
    // ParsedList with one song gives two rows, enough to count as data; chart 2 gets only an empty
    // row.
    charts[0] = ParsedList({{"a", "", ""}});
    charts[1] = ParsedList({{"b", "", ""}});
    charts[2].Add();  // no data
    dir.Write("Cache/Top1.ini", "[List]\r\nkept=\r\n");
    // Only charts 0 and 2 are marked fetched; chart 1 is not, so its existing file must stay byte
    // for byte.
    const TChartFlags fetched{true, false, true};

    // Only chart 0 is both fetched and has data, so one file is written and the return is 1; chart
    // 2 gets no file at all.
    EXPECT_EQ(SaveChartCaches(charts, fetched), 1);
    EXPECT_TRUE(std::filesystem::exists(ChartCachePath(0)));
    EXPECT_EQ(TempFolder::Read(ChartCachePath(1)), "[List]\r\nkept=\r\n");
    EXPECT_FALSE(std::filesystem::exists(ChartCachePath(2)));
}

TEST_F(ChartCacheTest, RefreshSaveStopsWhenTheFolderCannotBeMade) {
    // A plain file named Cache takes the place of the folder, so the folder cannot be created.
    dir.Write("Cache", "a file where the folder should be");
    TChartLists charts;
    charts[0] = ParsedList({{"a", "", ""}});
    // The failure shows as -1 instead of a count of files written.
    EXPECT_EQ(SaveChartCaches(charts, TChartFlags{true}), -1);
}

}  // namespace
