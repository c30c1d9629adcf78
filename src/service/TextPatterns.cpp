/*
 * Regular-expression helpers that pull groups out of fetched pages, fill song rows and addresses,
 * and reduce HTML fragments to plain text for names. The page readers give each call its own
 * budget, except ParseChartRows, whose budget is shared by all passes over one page.
 */
#include "service/WebHelpers.h"

#include <optional>

#include "platform/RegExpr.h"
#include "platform/RegExprBudget.h"

// Empty when there is no match, when the pattern has no group, or when group 1 is empty.
std::string RegexFirstGroup(const std::string& text, const std::string& pattern) {
    RegExprBudget budget;
    RegExpr re(pattern, RegExpr::Mode::Default, &budget);
    if (re.Exec(text) && re.HighestGroup() >= 1) return re.Group(1);
    return {};
}

std::string RegexSecondGroup(const std::string& pattern, const std::string& text, RegExprBudget* budget) {
    if (pattern.empty()) return {};
    // A null budget is passed through as given.
    RegExpr re(pattern, RegExpr::Mode::Default, budget);
    if (re.Exec(text)) return re.Group(2);
    return {};
}

std::string RegexReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement) {
    // Any empty argument gives an empty result, not the unchanged text.
    if (text.empty() || pattern.empty() || replacement.empty()) return {};
    RegExpr re(pattern);
    std::string out;
    size_t copiedUpTo = 0;
    // Copies the text between matches, then each replacement. For "a1b22c", "[0-9]+" and "#":
    // matches at 1 and 3 give "a#", then "a#b#", and the tail "c" yields "a#b#c".
    for (bool found = re.Exec(text); found; found = re.ExecNext()) {
        const size_t pos = re.MatchPos();
        out.append(text, copiedUpTo, pos - copiedUpTo);
        out += replacement;
        copiedUpTo = pos + re.MatchLen();
    }
    out.append(text, copiedUpTo, std::string::npos);
    return out;
}

void CollectAddresses(TSongSearchInfo& row, const std::string& text, const std::string& pattern) {
    RegExprBudget budget;
    RegExpr re(pattern, RegExpr::Mode::Default, &budget);
    // Appends to whatever Addresses already holds; matches without a group 1 add nothing.
    for (bool found = re.Exec(text); found; found = re.ExecNext())
        if (re.HighestGroup() >= 1) row.Addresses.push_back(re.Group(1));
}

bool ParseChartRows(const std::string& pattern, const std::string& page, TSongSInfo& list,
                    const std::string& singerPattern, int linkGroup, int titleGroup, int singerGroup,
                    RegExprBudget& budget) {
    if (pattern.empty()) return false;
    // The page keeps its case (titles are shown and stored as they stand); the rules match it
    // without regard to case.
    RegExpr re(pattern, RegExpr::Mode::Caseless, &budget);
    std::optional<RegExpr> singer;
    if (!singerPattern.empty()) singer.emplace(singerPattern, RegExpr::Mode::Caseless, &budget);
    bool found = re.Exec(page);
    // Matches fill the list's last row, and after each one a fresh empty row is appended. After k
    // matches the list has k more rows, with an empty one at its end, so a later pass on the same
    // list continues in that row.
    if (list.Count() == 0) list.Add();
    bool matched = false;
    while (found) {
        matched = true;
        TSongSearchInfo& row = *list[list.Count() - 1];
        const int highest = re.HighestGroup();
        // Group numbers of 0, below 0 or above the highest group that took part set nothing.
        if (linkGroup >= 1 && linkGroup <= highest) row.SearchUrl = re.Group(linkGroup);
        if (titleGroup >= 1 && titleGroup <= highest) row.Title = re.Group(titleGroup);
        if (singerGroup >= 1 && singerGroup <= highest) {
            const std::string cell = re.Group(singerGroup);
            // The singer cell goes through the singer pattern and its group 2 is kept; with no
            // singer pattern or no match the singer is empty.
            row.Singer = singer && singer->Exec(cell) ? singer->Group(2) : std::string();
        }
        found = re.ExecNext();
        list.Add();
    }
    return matched;
}

namespace {

// Vertical tab is not counted as a blank here.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// These characters are replaced with '_' by CleanHtmlText.
bool IsNameIllegal(char c) {
    switch (c) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return true;
        default:
            return false;
    }
}

// <[^<>]+> removed, leftmost first.
std::string RemoveTags(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            const size_t close = text.find_first_of("<>", i + 1);
            // A '<' is dropped with its tag only when a '>' comes before any other '<' and
            // something lies between them. "a<b<c>d" keeps the first '<' and gives "a<bd".
            if (close != std::string::npos && text[close] == '>' && close > i + 1) {
                i = close + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

std::string ReplaceEvery(const std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    // Matches are found left to right without overlap, and replaced text is not searched again.
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, start)) {
        out.append(text, start, pos - start);
        out += to;
        start = pos + from.size();
    }
    out.append(text, start, std::string::npos);
    return out;
}

// (\s+|&nbsp;) -> " ": a run of blanks gives one space, each &nbsp; one of its own.
std::string FoldBlanks(const std::string& text) {
    static constexpr std::string_view kNbsp = "&nbsp;";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (IsBlank(text[i])) {
            while (i < text.size() && IsBlank(text[i])) ++i;
            out += ' ';
        } else if (text.compare(i, kNbsp.size(), kNbsp) == 0) {
            i += kNbsp.size();
            out += ' ';
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

std::string CleanHtmlText(const std::string& text) {
    // Tags go first, so any '<' or '>' left behind becomes '_'. For example, "<b>A/B</b>&nbsp;x"
    // turns into "A_B x".
    std::string s = RemoveTags(text);
    for (char& c : s)
        if (IsNameIllegal(c)) c = '_';
    // Decoding comes before folding, so "&amp;nbsp;" becomes "&nbsp;", then a space, and finally
    // an empty string after trimming.
    s = ReplaceEvery(s, "&amp;", "&");
    s = FoldBlanks(s);
    size_t first = 0, last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= 32) ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= 32) --last;
    return s.substr(first, last - first);
}
