#include "platform/RegExprPattern.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of a counted repetition "{n}", "{n,}" or "{n,m}" starting at p[i], or 0 when the brace
// is a literal there.
size_t CountedRepetitionLength(std::string_view p, size_t i) {
    size_t j = i + 1;
    const size_t digitsStart = j;
    while (j < p.size() && IsDigit(p[j])) ++j;
    if (j == digitsStart) return 0;
    if (j < p.size() && p[j] == ',') {
        ++j;
        while (j < p.size() && IsDigit(p[j])) ++j;
    }
    if (j < p.size() && p[j] == '}') return j + 1 - i;
    return 0;
}

// A "(*NAME)" item at the very start of a pattern that sets an option ("(*UTF)", "(*LIMIT_MATCH=9)")
// rather than being a backtracking verb; options must stay first.
bool IsStartOption(std::string_view item) {
    if (item.find(':') != std::string_view::npos) return false;  // (*MARK:x), (*atomic: ...)
    for (std::string_view verb : {"ACCEPT", "FAIL", "F", "COMMIT", "PRUNE", "SKIP", "THEN"})
        if (item == verb) return false;
    return !item.empty();
}

const char kBlanks[] = "\\t\\n\\f\\r ";
const char kNonBlanksInClass[] = "\\x{0}-\\x{8}\\x{b}\\x{e}-\\x{1f}\\x{21}-\\x{10ffff}";

}  // namespace

std::string RewritePattern(std::string_view p, bool dropLazyMarks) {
    std::string out;
    out.reserve(p.size() + 16);
    bool inClass = false;
    bool afterQuantifier = false;  // the previous item was a quantifier: "?" or "+" now modify it
    size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        if (c == '\\' && i + 1 < p.size()) {
            const char e = p[i + 1];
            afterQuantifier = false;
            if (e == 'Q') {  // quoted text up to \E: copied untouched
                size_t end = p.find("\\E", i + 2);
                end = end == std::string_view::npos ? p.size() : end + 2;
                out.append(p.substr(i, end - i));
                i = end;
            } else if (e == 's' || e == 'S') {
                if (inClass)
                    out += e == 's' ? kBlanks : kNonBlanksInClass;
                else
                    out += std::string(e == 's' ? "[" : "[^") + kBlanks + "]";
                i += 2;
            } else if (std::string_view("xopPgkN").find(e) != std::string_view::npos && i + 2 < p.size() &&
                       p[i + 2] == '{') {  // \x{...} and kin: the braces are no repetition
                size_t end = p.find('}', i + 3);
                end = end == std::string_view::npos ? p.size() : end + 1;
                out.append(p.substr(i, end - i));
                i = end;
            } else {
                out.append(p.substr(i, 2));
                i += 2;
            }
            continue;
        }
        if (inClass) {
            if (c == '[' && i + 1 < p.size() && p[i + 1] == ':') {  // [:alpha:]
                size_t end = p.find(":]", i + 2);
                if (end != std::string_view::npos) {
                    out.append(p.substr(i, end + 2 - i));
                    i = end + 2;
                    continue;
                }
            }
            if (c == ']') inClass = false;
            out += c;
            ++i;
            continue;
        }
        switch (c) {
            case '[':
                inClass = true;
                afterQuantifier = false;
                out += c;
                ++i;
                if (i < p.size() && p[i] == '^') out += p[i++];
                if (i < p.size() && p[i] == ']') out += p[i++];  // a leading "]" is a literal
                continue;
            case '(':
                afterQuantifier = false;
                out += c;
                ++i;
                if (i < p.size() && (p[i] == '?' || p[i] == '*')) out += p[i++];  // (?: (?i) (*VERB)
                continue;
            case '*':
            case '+':
            case '?':
                if (afterQuantifier) {  // "x*?" lazy mark or "x*+" possessive mark
                    afterQuantifier = false;
                    if (!(c == '?' && dropLazyMarks)) out += c;
                } else {
                    afterQuantifier = true;
                    out += c;
                }
                ++i;
                continue;
            case '{':
                if (size_t len = CountedRepetitionLength(p, i)) {
                    out.append(p.substr(i, len));
                    i += len;
                    afterQuantifier = true;
                    continue;
                }
                break;
            default:
                break;
        }
        afterQuantifier = false;
        out += c;
        ++i;
    }
    return out;
}

std::string WithAttemptCallout(std::string_view pattern) {
    size_t at = 0;
    while (pattern.substr(at, 2) == "(*") {
        const size_t close = pattern.find(')', at);
        if (close == std::string_view::npos || !IsStartOption(pattern.substr(at + 2, close - at - 2))) break;
        at = close + 1;
    }
    // "\E" ends a "\Q" quote left open at the end, so the closing parenthesis stays one; alone it is ignored.
    return std::string(pattern.substr(0, at)) + "(?C)(?:" + std::string(pattern.substr(at)) + "\\E)";
}
