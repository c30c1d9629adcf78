/*
 * Tests the text helpers run on fetched pages: CleanHtmlText, the regex routines that take the
 * first or second group, replace every match, or append group 1 of each match to a row's
 * addresses, and ParseChartRows. ParseChartRows turns a chart page into song rows using a row
 * pattern, a singer pattern and three group numbers, and each call is given a RegExprBudget. Its
 * tests make several calls on one list, because a call fills the empty row a previous call left
 * and, when something matched, leaves one empty row at the end again.
 */
#include <gtest/gtest.h>

#include "platform/RegExprBudget.h"
#include "service/SiteRules.h"
#include "service/WebHelpers.h"

TEST(CleanHtmlText, AppliesTheFiveStepsInOrder) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The cases fix the order of the steps: tags go first, so "< y >" is removed and the two
    // spaces around it collapse to one; "&nbsp;" turns into spaces that are not collapsed, so it
    // is decoded after whitespace is squeezed; the outer blanks are trimmed last.
    for (const Case& c : {
             Case{"<b>Song</b>", "Song"},
             Case{"<a href=\"x\">A</a> <font color=red>B</font>", "A B"},
             Case{"Tom &amp; Jerry", "Tom & Jerry"},
             Case{"a &amp;amp; b", "a &amp; b"},  // decoded once only
             Case{"a &amp;lt; b", "a &lt; b"},
             Case{"title: part 1", "title_ part 1"},
             Case{"a\\b/c*d?e\"f|g", "a_b_c_d_e_f_g"},
             Case{"x < y > z", "x z"},        // a tag as far as the pattern knows
             Case{"a > b < c", "a _ b _ c"},  // lone angle brackets are no tag
             Case{"<<b>>", "__"},
             Case{"a \t\r\n b", "a b"},
             Case{"a&nbsp;&nbsp;b", "a  b"},
             Case{"a &nbsp;b", "a  b"},
             Case{"  \t 刘德华 \r\n", "刘德华"},
             Case{"<br>", ""},
             Case{"", ""},
         })
        EXPECT_EQ(CleanHtmlText(c.in), c.out) << c.in;
}

TEST(RegexRoutines, FirstAndSecondGroup) {
    // Text comes first and the pattern second; the result is group 1 of the first match, so the
    // lazy pattern on a line with two links gives "1".
    EXPECT_EQ(RegexFirstGroup("id=42;", "id=([0-9]+)"), "42");
    EXPECT_EQ(RegexFirstGroup("id=42;", "id=[0-9]+"), "");  // matches, but has no group
    EXPECT_EQ(RegexFirstGroup("nothing", "id=([0-9]+)"), "");
    EXPECT_EQ(RegexFirstGroup("<a href=\"1\" target=\"_blank\"><a href=\"2\" target=\"_blank\">",
                              "<a href=\"([^\"]+?)\" target=\"_blank\">"),
              "1");
    EXPECT_EQ(RegexFirstGroup("歌曲名：<a href=\"http://h/s.mp3\" target=\"_blank\">", kSongPagePattern),
              "http://h/s.mp3");

    // RegexSecondGroup takes its arguments the other way round from RegexFirstGroup: pattern
    // first, then text.
    EXPECT_EQ(RegexSecondGroup("(a)(b)", "xab"), "b");
    EXPECT_EQ(RegexSecondGroup("(a)|(b)", "a"), "");  // group 2 did not take part
    // An empty pattern gives empty text instead of matching everywhere.
    EXPECT_EQ(RegexSecondGroup("", "anything"), "");
    EXPECT_EQ(RegexSecondGroup("(a)(b)", "zzz"), "");
}

TEST(RegexRoutines, ReplaceAllTakesTheReplacementLiterally) {
    EXPECT_EQ(RegexReplaceAll("a1b22c", "[0-9]+", "#"), "a#b#c");
    // "$1" and "\\1" are not group references here; they are copied into the result as they stand.
    EXPECT_EQ(RegexReplaceAll("a1b", "([0-9])", "$1\\1"), "a$1\\1b");
    EXPECT_EQ(RegexReplaceAll("abc", "x", "#"), "abc");
    EXPECT_EQ(RegexReplaceAll("a1b", "[0-9]", ""), "");  // an empty replacement gives empty text
    EXPECT_EQ(RegexReplaceAll("", "[0-9]", "#"), "");
    // An empty pattern also gives empty text, not the input unchanged.
    EXPECT_EQ(RegexReplaceAll("a1b", "", "#"), "");
    EXPECT_EQ(RegexReplaceAll("ab", "x*", "-"), "-a-b-");  // empty matches step one character on
}

TEST(RegexRoutines, CollectAddressesAppendsGroupOneOfEveryMatch) {
    TSongSearchInfo row;
    row.Addresses = {"kept"};
    const std::string page =
        "<a href=\"http://a/1\" target=\"_blank\" title=\"请点击左键！来源网址\">"
        "<a href=\"http://a/2\" target=\"_blank\" title=\"请点击左键！来源网址址\">";
    // Both links are appended in page order after the entry that was already there; nothing is
    // cleared first.
    CollectAddresses(row, page, kSourceListPattern);
    EXPECT_EQ(row.Addresses, (std::vector<std::string>{"kept", "http://a/1", "http://a/2"}));

    CollectAddresses(row, "x=;", "x=([0-9]*);");  // an empty group 1 still counts
    EXPECT_EQ(row.Addresses.back(), "");
    const size_t before = row.Addresses.size();
    CollectAddresses(row, "x=1", "x=[0-9]");  // no group: nothing
    EXPECT_EQ(row.Addresses.size(), before);
}

namespace {

// Builds one table row shaped for kParser0: the link holds the &ct=134217728& part that pattern
// requires, the song is the link text and the singer cell sits in brackets before </td>.
std::string ChartLine(const std::string& query, const std::string& song, const std::string& singerCell) {
    return "<tr><td><a href=\"http://s/m?tn=vorlomp3&ct=134217728&word=" + query + "\" target=_blank>" + song +
           "</a> (" + singerCell + ")</td></tr>\n";
}

std::string SingerLink(const std::string& name) {
    return "<a href=\"http://s/m?tn=vorlomp3&ct=134217728&word=" + name + "\" target=_blank>" + name + "</a>";
}

// The same regexp as [Parser0] in the built-in rules: group 1 is the link, group 2 the song, group
// 3 the bracketed singer cell.
const char* kParser0 =
    R"~(<a href="([^"]+&ct=134217728&[^"]+)" target=_blank>([^<>]+)</a>[^<>]*\(([^\)]+)\)[^<>]*</td>)~";

}  // namespace

TEST(ParseChartRows, FillsRowsAndLeavesOneEmptyRowAtTheEnd) {
    RegExprBudget budget;
    const std::string page = "<table>" + ChartLine("q1", "song one", SingerLink("singer1")) +
                             ChartLine("q2", "song two", SingerLink("singer2")) + "</table>";
    TSongSInfo list;
    // The groups 1, 2 and 3 fill SearchUrl, Title and the singer cell, which is then run through
    // kSingerLinkPattern so that Singer holds only the name.
    ASSERT_TRUE(ParseChartRows(kParser0, page, list, kSingerLinkPattern, 1, 2, 3, budget));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0]->Title, "song one");
    EXPECT_EQ(list[0]->Singer, "singer1");
    EXPECT_EQ(list[0]->SearchUrl, "http://s/m?tn=vorlomp3&ct=134217728&word=q1");
    EXPECT_EQ(list[1]->Title, "song two");
    EXPECT_EQ(list[1]->Singer, "singer2");
    EXPECT_EQ(list[2]->Title, "");

    // A second call fills the empty row the first left, and again leaves one.
    ASSERT_TRUE(ParseChartRows(kParser0, ChartLine("q3", "song three", SingerLink("singer3")), list, kSingerLinkPattern,
                               1, 2, 3, budget));
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[2]->Title, "song three");
    EXPECT_EQ(list[2]->Singer, "singer3");
    EXPECT_EQ(list[3]->Title, "");
}

TEST(ParseChartRows, GroupNumbersOutsideTheMatchSetNothing) {
    RegExprBudget budget;
    const std::string page = ChartLine("q1", "song one", SingerLink("singer1"));
    TSongSInfo noSinger;
    ASSERT_TRUE(ParseChartRows(kParser0, page, noSinger, kSingerLinkPattern, 1, 2, -1, budget));
    EXPECT_EQ(noSinger[0]->Title, "song one");
    EXPECT_EQ(noSinger[0]->Singer, "");

    TSongSInfo beyond;  // group 4 does not exist; group 0 sets nothing
    // Group 0 for the address and group 4 for the title set nothing, while the singer from group 3
    // is still filled, so each group number is checked on its own.
    ASSERT_TRUE(ParseChartRows(kParser0, page, beyond, kSingerLinkPattern, 0, 4, 3, budget));
    EXPECT_EQ(beyond[0]->Title, "");
    EXPECT_EQ(beyond[0]->SearchUrl, "");
    EXPECT_EQ(beyond[0]->Singer, "singer1");

    TSongSInfo emptySingerPattern;  // with no singer pattern the singer is empty
    ASSERT_TRUE(ParseChartRows(kParser0, page, emptySingerPattern, "", 1, 2, 3, budget));
    EXPECT_EQ(emptySingerPattern[0]->Singer, "");

    TSongSInfo linkOnly;  // Parser1 reads the link alone
    // Used as the row pattern, the singer-link pattern matches the song's link first, and its
    // group 2 is the song title.
    ASSERT_TRUE(ParseChartRows(kSingerLinkPattern, page, linkOnly, kSingerLinkPattern, 1, 2, -1, budget));
    EXPECT_EQ(linkOnly[0]->Title, "song one");
}

TEST(ParseChartRows, NoMatchOrNoPattern) {
    RegExprBudget budget;
    TSongSInfo list;
    // With no match, false comes back, and an empty list gets the one empty row.
    EXPECT_FALSE(ParseChartRows(kParser0, "<html>nothing</html>", list, kSingerLinkPattern, 1, 2, 3, budget));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0]->Title, "");
    EXPECT_FALSE(ParseChartRows(kParser0, "<html>nothing</html>", list, kSingerLinkPattern, 1, 2, 3, budget));
    EXPECT_EQ(list.Count(), 1);  // a list that has rows gains none

    TSongSInfo untouched;
    // An empty row pattern returns false before touching the list, so not even the empty row is
    // added.
    EXPECT_FALSE(ParseChartRows("", ChartLine("q", "s", "x"), untouched, kSingerLinkPattern, 1, 2, 3, budget));
    EXPECT_EQ(untouched.Count(), 0);
}
