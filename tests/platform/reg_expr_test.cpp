/*
 * Exercises the regular-expression wrapper through its public calls: build it from a pattern, a
 * mode and an optional budget, run Exec (optionally from a byte offset), continue with ExecNext,
 * and read the last match with Group, MatchPos, MatchLen and HighestGroup. AllMatches and
 * FirstGroup drive most cases. The tests pin down both modes, the capture bookkeeping, how the
 * search steps past empty matches, giving up on runaway backtracking, the budget, non-UTF-8
 * subjects and the errors thrown for bad patterns.
 */
#include "platform/RegExpr.h"
#include "platform/RegExprBudget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using Mode = RegExpr::Mode;

// Every whole match from the start of the subject on.
std::vector<std::string> AllMatches(const std::string& pattern, const std::string& subject, Mode mode = Mode::Default,
                                    RegExprBudget* budget = nullptr) {
    RegExpr re(pattern, mode, budget);
    std::vector<std::string> found;
    for (bool ok = re.Exec(subject); ok; ok = re.ExecNext()) found.push_back(re.Group(0));
    return found;
}

std::string FirstGroup(const std::string& pattern, const std::string& subject, Mode mode = Mode::Default) {
    RegExpr re(pattern, mode);
    // A failed Exec yields the marker, so the tables can put "no match" in the same column as a
    // capture; a group that did not take part reads as empty instead.
    return re.Exec(subject) ? re.Group(1) : "<no match>";
}

}  // namespace

// In Default mode quantifiers are greedy unless marked, dot matches newlines and case counts. The
// anchors hold only at the very ends of the subject. \s, \w and \d are ASCII only. Counted
// repetition backtracks, so (\d{1,2}): on 123: fails from offset 0 and matches 23 from offset 1.
TEST(RegExpr, DefaultMode) {
    struct Case {
        const char* name;
        std::string pattern, subject, group1;
    } cases[] = {
        {"greedy", "<b>(.*)</b>", "<b>a</b><b>c</b>", "a</b><b>c"},
        {"lazy after ?", "<b>(.*?)</b>", "<b>a</b><b>c</b>", "a"},
        {"dot matches line breaks", "a(.)b", "a\nb", "\n"},
        {"case-sensitive", "(ABC)", "abc", "<no match>"},
        {"^ only at the start", "^(b)", "a\nb", "<no match>"},
        {"$ only at the very end", "(a)$", "a\n", "<no match>"},
        {"$ at the end", "(b)$", "a\nb", "b"},
        {"\\s is five blanks", "x(\\s+)y", "x \t\r\n\fy", " \t\r\n\f"},
        {"\\s has no VT", "x(\\s)y", "x\vy", "<no match>"},
        {"\\S in a class", "([\\S]+)", " \tab\vc ", "ab\vc"},
        {"\\w is ASCII", "(\\w+)", "中ab_9中", "ab_9"},
        {"\\d is ASCII", "(\\d+)", "１23", "23"},
        {"counted repetition", "(\\d{1,2}):", "123:", "23"},
        {"escaped metacharacters", "\\((\\*|\\?)\\)", "(?)", "?"},
        {"Chinese literal", "歌曲名：<a href=\"(.*?)\"", "歌曲名：<a href=\"/s/1\">x</a>", "/s/1"},
    };
    for (const auto& c : cases) EXPECT_EQ(FirstGroup(c.pattern, c.subject), c.group1) << c.name;
}

// Each row keeps a ? that is not a quantifier mark literal: one in a class or after a backslash. A
// ? after \x{..} still makes that character optional.
TEST(RegExpr, LazyCaselessMode) {
    struct Case {
        const char* name;
        std::string pattern, subject, group1;
    } cases[] = {
        {"every quantifier lazy", "<b>(.*)</b>", "<b>a</b><b>c</b>", "a"},
        {"a lazy mark keeps it lazy", "<b>(.*?)</b>", "<b>a</b><b>c</b>", "a"},
        {"lazy plus", "a(a+?)", "aaa", "a"},
        {"letters without case", "<TD>(.+)</td>", "<td>Song</TD>", "Song"},
        {"Chinese keeps matching", "歌手：(.+)<", "歌手：王菲<br>", "王菲"},
        {"? in a class stays", "(x[?]+y)", "ax??yb", "x??y"},
        {"escaped ? stays", "(a\\?)", "a?", "a?"},
        {"\\x{..} followed by ?", "(b\\x{61}?c)", "bc", "bc"},
    };
    for (const auto& c : cases) EXPECT_EQ(FirstGroup(c.pattern, c.subject, Mode::LazyCaseless), c.group1) << c.name;

    // Counted repetition turns lazy too: {2,3}? stops at the minimum, 12, not 123.
    RegExpr counted("(\\d{2,3}?)", Mode::LazyCaseless);
    ASSERT_TRUE(counted.Exec("12345"));
    EXPECT_EQ(counted.Group(1), "12");
}

// On xb the second branch matches at offset 1, and HighestGroup is 2: the failed (c)? and the
// untried (d) do not raise it. Absent groups, and a number beyond the pattern's groups, read as
// empty, with npos as their position.
TEST(RegExpr, GroupsAndHighestGroup) {
    RegExpr re("(a)|(b)(c)?|(d)");
    ASSERT_TRUE(re.Exec("xb"));
    EXPECT_EQ(re.HighestGroup(), 2);
    EXPECT_EQ(re.Group(1), "");  // did not take part
    EXPECT_EQ(re.Group(2), "b");
    EXPECT_EQ(re.Group(3), "");
    EXPECT_EQ(re.Group(9), "");
    EXPECT_EQ(re.MatchPos(2), 1u);
    EXPECT_EQ(re.MatchLen(2), 1u);
    EXPECT_EQ(re.MatchPos(1), std::string_view::npos);

    ASSERT_TRUE(re.ExecNext() == false);
    RegExpr plain("ab");
    ASSERT_TRUE(plain.Exec("xxab"));
    EXPECT_EQ(plain.HighestGroup(), 0);
    EXPECT_EQ(plain.MatchPos(), 2u);

    // An empty capture still counts as taking part, which Group alone cannot show, since it
    // returns empty either way.
    RegExpr empty("a(x*)");
    ASSERT_TRUE(empty.Exec("a"));
    EXPECT_EQ(empty.HighestGroup(), 1);  // an empty capture took part
}

TEST(RegExpr, SearchContinuesAfterMatchesAndEmptyMatches) {
    EXPECT_EQ(AllMatches("\\d+", "a1b22c333"), (std::vector<std::string>{"1", "22", "333"}));
    // x* on axb matches empty at 0, x at 1, then empty at 2 and at 3. The empty match right after
    // x is still reported.
    EXPECT_EQ(AllMatches("x*", "axb"), (std::vector<std::string>{"", "x", "", ""}));
    // After an empty match the search moves on by a whole character, not a byte.
    EXPECT_EQ(AllMatches("中?", "a中"), (std::vector<std::string>{"", "中", ""}));
    EXPECT_EQ(AllMatches("", "中文"), (std::vector<std::string>{"", "", ""}));

    RegExpr from("\\d");
    // The start offset is in bytes, and MatchPos stays relative to the whole subject, so it is 2,
    // not 1. An offset past the end gives false.
    ASSERT_TRUE(from.Exec("1a2", 1));
    EXPECT_EQ(from.MatchPos(), 2u);
    EXPECT_FALSE(from.Exec("1a2", 4));
}

// Forty a's before a ! make (a+)+$ backtrack exponentially. The engine's limit must end the search
// as a plain false in both modes.
TEST(RegExpr, CatastrophicBacktrackGivesUpAsNoMatch) {
    const std::string subject = std::string(40, 'a') + "!";
    for (Mode mode : {Mode::Default, Mode::LazyCaseless}) {
        const auto start = std::chrono::steady_clock::now();
        RegExpr re("(a+)+$", mode);
        EXPECT_FALSE(re.Exec(subject));
        EXPECT_FALSE(re.ExecNext());
        // Without a limit this would run for hours; the bound is generous for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
}

// The budget's check rides on a callout wrapped around the pattern; the wrapping must not change
// what any pattern matches, and a spent budget must stop every alternative.
TEST(RegExprBudget, AnUnspentBudgetChangesNoMatchAndASpentOneStopsEverySearch) {
    struct Case {
        const char* pattern;
        const char* subject;
        std::vector<std::string> matches;
    };
    // Each row is walked with a fresh budget and without one, and both lists must agree.
    for (const Case& c : {Case{"a|bc", "xbcay", {"bc", "a"}},                           // top-level alternatives
                          Case{"(*UTF)(*LIMIT_MATCH=100000)b+", "abbcb", {"bb", "b"}},  // start settings stay first
                          Case{"(b)(c)?\\2?", "bcbb", {"bc", "b", "b"}},                // group numbers unchanged
                          Case{"^a|c$", "abc", {"a", "c"}},                             // anchors
                          Case{"x\\Q)|", "x)|", {"x)|"}},                               // a quote left open
                          Case{"(?x) a b # comment", "ab", {"ab"}}}) {                  // cannot be wrapped: runs plain
        SCOPED_TRACE(c.pattern);
        RegExprBudget fresh;
        EXPECT_EQ(AllMatches(c.pattern, c.subject, Mode::Default, &fresh), c.matches);
        EXPECT_EQ(AllMatches(c.pattern, c.subject), c.matches);
    }
    // A negative duration leaves the budget spent from the start, so even the first Exec fails,
    // and so does any later RegExpr holding it, whatever its mode.
    RegExprBudget spent(std::chrono::nanoseconds(-1));
    EXPECT_TRUE(AllMatches("a|bc", "bc", Mode::Default, &spent).empty());
    EXPECT_TRUE(spent.Spent());
    RegExpr later("b", Mode::LazyCaseless, &spent);  // every RegExpr holding it finds nothing
    EXPECT_FALSE(later.Exec("b"));
}

// The two-byte é counts as one character for the dot.
TEST(RegExpr, InvalidTextDoesNotMatchOrCrash) {
    RegExpr re("a.c");
    EXPECT_FALSE(
        re.Exec("a\xFF"
                "c"));  // not UTF-8: no match, no crash
    EXPECT_TRUE(
        re.Exec("a\xC3\xA9"
                "c"));
}

TEST(RegExpr, InvalidPatternThrowsWithTheEngineMessage) {
    // Each pattern is malformed differently: unclosed group, reversed count, reversed range,
    // nothing to repeat, and a non-UTF-8 byte.
    for (const char* bad : {"(abc", "a{2,1}", "[z-a]", "*x", "\xFF"}) {
        try {
            RegExpr re(bad);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const RegExprError& e) {
            EXPECT_NE(std::string(e.what()), "") << bad;
        }
    }
    EXPECT_THROW(RegExpr("(abc", Mode::LazyCaseless), RegExprError);
    try {
        RegExpr re("(abc");
    } catch (const RegExprError& e) {
        EXPECT_NE(std::string(e.what()).find("missing closing parenthesis"), std::string::npos) << e.what();
    }
}
