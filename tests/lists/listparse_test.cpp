// Cutting chart and search pages into rows, including pages that are huge or broken.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "ListsPages.h"
#include "lists/core/ChartFetch.h"
#include "lists/core/SearchParse.h"
#include "service/SiteRules.h"
#include "support/TempFolder.h"

namespace {
using namespace listspages;

// Host written into the built-in rules and so into every link and search address in the fixture
// pages; the expected search address below is built from it.
const std::string kHost = "127.0.0.1:9";

// Writes the built-in rules file, with all three hosts set to kHost, into a fresh temporary folder
// and reads back the rule of the given chart. The rule is read before the folder goes out of
// scope.
ChartRule BuiltInRule(int chart) {
    TempFolder dir;
    ServiceHosts hosts;
    hosts.chart = hosts.search = hosts.image = kHost;
    WriteBuiltInRules(dir.File("SysCon.ini"), hosts);
    return ReadChartRule(dir.File("SysCon.ini"), chart);
}

// Flattens parsed rows to title and singer pairs, so a whole list can be compared with one
// EXPECT_EQ.
std::vector<std::array<std::string, 2>> TitlesAndSingers(const TSongSInfo& list) {
    std::vector<std::array<std::string, 2>> out;
    for (const TSongRow& r : list) out.push_back({r->Title, r->Singer});
    return out;
}

// Chart 0 takes two passes. Rows with a singer come first in page order, then the rows without
// one, and the list ends with one empty row, so four songs give five rows.
TEST(ChartParse, ChartZeroListsSingerSongsFirstThenSongsWithoutSinger) {
    const std::string page =
        ChartPageHtml(kHost, {{"First", "Singer One"}, {"Lonely", ""}, {"Second", "歌手二"}, {"孤独", ""}});
    TSongSInfo list;
    ParseChartPage(BuiltInRule(0), 0, page, list);
    const std::vector<std::array<std::string, 2>> expected = {
        {"First", "Singer One"}, {"Second", "歌手二"}, {"Lonely", ""}, {"孤独", ""}, {"", ""}};
    EXPECT_EQ(TitlesAndSingers(list), expected);
    EXPECT_EQ(list[0]->SearchUrl, "http://" + kHost + "/m?tn=vorlomp3&ct=134217728&word=First");
}

// Upper-case markup matches the rules, and the texts keep their case.
TEST(ChartParse, OtherChartsTakeNoSecondPassAndUpperCaseMarkupMatches) {
    std::string page = ChartPageHtml(kHost, {{"With", "Someone"}, {"Alone", ""}});
    // Shifts only the bytes a to z down by 32, so tags, host and song texts become upper case;
    // every other byte stays as it is.
    std::transform(page.begin(), page.end(), page.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    TSongSInfo one;
    ParseChartPage(BuiltInRule(1), 1, page, one);  // Parser0: songs with a singer only
    EXPECT_EQ(TitlesAndSingers(one), (std::vector<std::array<std::string, 2>>{{"WITH", "SOMEONE"}, {"", ""}}));

    TSongSInfo two;
    ParseChartPage(BuiltInRule(2), 2, page, two);  // Parser1: every link, singer empty
    ASSERT_EQ(two.Count(), 4);
    EXPECT_EQ(two[0]->Title, "WITH");
    EXPECT_EQ(two[1]->Title, "SOMEONE");
    EXPECT_EQ(two[2]->Title, "ALONE");
    // Parser1 fills in no singer, not even for the row made from the singer's own link.
    for (const TSongRow& r : two) EXPECT_EQ(r->Singer, "");
}

TEST(ChartParse, HugeAndBrokenPagesGiveRowsWithoutCrashing) {
    std::vector<ChartSong> songs;
    // Every third song has no singer, so both passes of chart 0 have work; 500 songs give 501 rows
    // with the closing empty one.
    for (int i = 0; i < 500; ++i) songs.push_back({"song" + std::to_string(i), i % 3 ? "s" + std::to_string(i) : ""});
    std::string huge = ChartPageHtml(kHost, songs);
    // Each filler line opens a link cell that never closes and carries 1000 bytes of q. It is
    // appended until the page passes 10 MB, and it adds no row.
    const std::string filler = "<td><a href=\"x&ct=134217728&" + std::string(1000, 'q') + "\n";
    while (huge.size() < 10u * 1024 * 1024) huge += filler;
    TSongSInfo list;
    ParseChartPage(BuiltInRule(0), 0, huge, list);
    EXPECT_EQ(list.Count(), 501);

    // The page is cut 260 bytes in and ends with stray angle brackets, parentheses and an
    // unfinished link. The first song still parses and the list still ends with the empty row.
    const std::string broken = ChartPageHtml(kHost, {{"ok", "fine"}, {"cut", "off"}}).substr(0, 260) +
                               "<a href=\"<<\" target=_blank>>></a>(((</td><td><a";
    TSongSInfo partial;
    ParseChartPage(BuiltInRule(0), 0, broken, partial);
    ASSERT_GE(partial.Count(), 2);
    EXPECT_EQ(partial[0]->Title, "ok");
    EXPECT_EQ(partial[partial.Count() - 1]->Title, "");
}

// The budget is the behaviour here: a page whose every link makes the pattern scan the rest of the
// page would take minutes; its parse ends within the budget, and the rows found before stay.
constexpr auto kParseWallBound = std::chrono::seconds(3);

TEST(ChartParse, CraftedPageEndsWithinTheBudgetKeepingRowsFoundBefore) {
    std::string page = ChartPageHtml(kHost, {{"First", "Singer One"}, {"Second", "歌手二"}});
    const std::string link = ChartLink(kHost, "w", "t") + "(";  // a singer cell that never closes
    for (int i = 0; i < 60000; ++i) page += link;
    TSongSInfo list;
    const auto start = std::chrono::steady_clock::now();
    ParseChartPage(BuiltInRule(0), 0, page, list);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kParseWallBound);
    // Three or more rows: the two real songs plus whatever the parse kept before it stopped.
    ASSERT_GE(list.Count(), 3);
    EXPECT_EQ(list[0]->Title, "First");
    EXPECT_EQ(list[1]->Singer, "歌手二");
}

TEST(SearchParse, CraftedPageEndsWithinTheBudgetKeepingRowsFoundBefore) {
    // Each SearchRow gives the reference address, title, singer, album, size text, type text and
    // speed picture number.
    std::vector<SearchRow> rows = {{"http://ref/1", "One", "A", "B", "3.5 M", "mp3", 8},
                                   {"http://ref/2", "Two", "C", "D", "1.0 M", "wma", 5}};
    std::string page = SearchPageHtml(rows, kHost);
    // Result links whose cell never closes: from each one the pattern scans the rest of the page.
    const std::string link = "<a href=\"http://ref/x\" target=\"_blank\" title=\"source http://src.example/x.mp3 \">";
    for (int i = 0; i < 8000; ++i) page += link;
    TSongSInfo results;
    const auto start = std::chrono::steady_clock::now();
    ParseSearchPage(SearchRowPattern({kHost, kHost, kHost}), page, results);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kParseWallBound);
    // Exactly the two real rows; none of the 8000 open links yields a row.
    ASSERT_EQ(results.Count(), 2);
    EXPECT_EQ(results[0]->Addresses, std::vector<std::string>{"http://ref/1"});
    EXPECT_EQ(results[1]->Title, "Two");
}

TEST(SearchParse, RowsCarryCleanedTextsAndSpeedClasses) {
    const std::vector<SearchRow> rows = {
        {"http://ref/1", "<b>Song</b>  One", "Sing:er", "Al&amp;bum", "3.5 M", "mp3", 8},
        {"http://ref/2", "Two", "B", "C", "未知", "wma", 5},
        {"http://ref/3", "Three", "D", "E", "1.0 K", "rm", 4},
    };
    std::string page = SearchPageHtml(rows, kHost);
    // The service may write its markup in upper case; the pattern ignores case.
    for (const char* tag : {"<td>", "</td>", "<a href", "</a>", "target"}) {
        std::string upper = tag;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        // Replaces every lower-case spelling of the tag with the upper-case one, searching again
        // one byte past each hit.
        for (size_t at = page.find(tag); at != std::string::npos; at = page.find(tag, at + 1))
            page.replace(at, upper.size(), upper);
    }
    TSongSInfo results;
    ParseSearchPage(SearchRowPattern({kHost, kHost, kHost}), page, results);
    ASSERT_EQ(results.Count(), 3);
    // The bold tags go, the doubled blank shrinks to one, the colon in the singer becomes an
    // underscore and the entity is decoded.
    const TSongSearchInfo& a = *results[0];
    EXPECT_EQ(a.Title, "Song One");
    EXPECT_EQ(a.Singer, "Sing_er");
    EXPECT_EQ(a.Album, "Al&bum");
    EXPECT_EQ(a.SizeText, "3.5 M");
    EXPECT_EQ(a.TypeText, "mp3");
    EXPECT_EQ(a.SpeedText, "快");
    EXPECT_EQ(a.Addresses, std::vector<std::string>{"http://ref/1"});
    // A size written as text is kept as given; speed numbers 8, 5 and 4 map to the fast, middle
    // and slow classes.
    EXPECT_EQ(results[1]->SizeText, "未知");
    EXPECT_EQ(results[1]->SpeedText, "中");
    EXPECT_EQ(results[2]->SpeedText, "慢");
    EXPECT_TRUE(results[2]->SearchUrl.empty());
}

TEST(SearchParse, SpeedClassOfEachPictureNumber) {
    // Picture numbers up to 4 are slow, 5 and 6 middle, and 7 and above fast. Leading zeros still
    // read as 7, and a twenty-digit number beyond any integer range still counts as fast.
    const std::pair<const char*, const char*> cases[] = {{"0", "慢"},  {"4", "慢"},   {"5", "中"},
                                                         {"6", "中"},  {"7", "快"},   {"8", "快"},
                                                         {"10", "快"}, {"007", "快"}, {"99999999999999999999", "快"}};
    for (const auto& [number, text] : cases) EXPECT_EQ(SpeedTextOf(number), text) << number;
}

}  // namespace
