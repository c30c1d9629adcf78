/*
 * Scans LRC text by hand through string_view positions. NextLine cuts lines, LeadingTag reads one
 * time tag at a given offset through ReadSeconds, HeaderTag finds a case-insensitive [name:value],
 * ParseInt32 checks a decimal number, and SortByTime quicksorts the records. The parsing functions
 * return where they stopped, so a caller can chain tags along a line.
 */
#include "player/core/LrcReader.h"

#include <algorithm>
#include <utility>

namespace LrcReader {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// This is ASCII only, so the bytes of UTF-8 or GBK multibyte characters pass through unchanged.
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

size_t DigitRunEnd(std::string_view s, size_t pos) {
    while (pos < s.size() && IsDigit(s[pos])) ++pos;
    return pos;
}

int32_t DigitsValue(std::string_view digits) {
    int32_t v = 0;
    // Callers pass at most two digits (minutes or seconds), so the sum cannot overflow.
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

// Fraction digits as every player reads them: tenths, hundredths, milliseconds; finer digits dropped.
int32_t FractionMs(std::string_view digits) {
    int32_t ms = 0;
    // Missing places count as zero: "5" gives 500, "05" gives 50, "1234" gives 123, and an empty
    // run gives 0.
    for (size_t i = 0; i < 3; ++i) ms = ms * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    return ms;
}

// The part of a time after the colon at `colon`: seconds (one or two digits), then either "." and
// fraction digits, or (after two seconds digits) more digits taken as the fraction.
struct SecondsPart {
    size_t end;  // just after the last character taken
    int32_t ms;  // seconds and fraction in milliseconds
};

std::optional<SecondsPart> ReadSeconds(std::string_view s, size_t colon) {
    const size_t first = colon + 1;
    const size_t runEnd = DigitRunEnd(s, first);
    if (runEnd == first) return std::nullopt;
    // At most two digits count as seconds. For "[1:2345]", the seconds are 23 and "45" is the
    // fraction, giving 23450 ms.
    const size_t secEnd = std::min(runEnd, first + 2);
    const int32_t seconds = DigitsValue(s.substr(first, secEnd - first));
    // The dot is taken only after a run of one or two digits. In "[1:234.5]" the tag stops at the
    // dot, and LeadingTag then rejects it for having no "]" there.
    if (runEnd == secEnd && runEnd < s.size() && s[runEnd] == '.') {
        const size_t fracEnd = DigitRunEnd(s, runEnd + 1);
        return SecondsPart{fracEnd, seconds * 1000 + FractionMs(s.substr(runEnd + 1, fracEnd - runEnd - 1))};
    }
    return SecondsPart{runEnd, seconds * 1000 + FractionMs(s.substr(secEnd, runEnd - secEnd))};
}

}  // namespace

std::optional<std::string_view> NextLine(std::string_view text, size_t& pos) {
    if (pos >= text.size()) return std::nullopt;
    const size_t start = pos;
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    pos = end;
    // CR LF is one break, and a lone CR or LF is one break each. A final break yields no empty
    // line after it: "a\r\nb\n" gives "a" and "b".
    if (pos < text.size()) pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    return text.substr(start, end - start);
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (auto line = NextLine(text, pos)) lines.emplace_back(*line);
    return lines;
}

std::optional<TimeTag> LeadingTag(std::string_view line, size_t pos) {
    if (pos >= line.size() || line[pos] != '[') return std::nullopt;
    const size_t minutesEnd = DigitRunEnd(line, pos + 1);
    const size_t minutes = minutesEnd - pos - 1;
    // With one or two minute digits, the largest tag is [99:99.999], which is 6,039,999 ms and
    // fits easily in 32 bits.
    if (minutes < 1 || minutes > 2 || minutesEnd >= line.size() || line[minutesEnd] != ':') return std::nullopt;
    const auto seconds = ReadSeconds(line, minutesEnd);
    if (!seconds || seconds->end >= line.size() || line[seconds->end] != ']') return std::nullopt;
    // end points just past "]", so the caller can look for the next tag right there.
    return TimeTag{seconds->end + 1, DigitsValue(line.substr(pos + 1, minutes)) * 60000 + seconds->ms};
}

std::optional<std::string> HeaderTag(std::string_view text, std::string_view name) {
    const std::string opener = "[" + std::string(name) + ":";
    const auto sameLetter = [](char a, char b) { return AsciiLower(a) == AsciiLower(b); };
    // Finds the first occurrence of the opener, with letters compared through AsciiLower.
    const auto found = std::search(text.begin(), text.end(), opener.begin(), opener.end(), sameLetter);
    if (found == text.end()) return std::nullopt;
    const size_t at = static_cast<size_t>(found - text.begin());
    const size_t valueBegin = at + opener.size();
    const size_t close = text.find(']', valueBegin);
    // Without a "]" after the first opener, no later opener has one either.
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view raw = text.substr(valueBegin, close - valueBegin);
    std::string value;
    value.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\r' && raw[i] != '\n') {
            value += raw[i];
            continue;
        }
        // A lone CR, a lone LF and CR LF each become a single CR LF.
        value += "\r\n";
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    }
    return value;
}

std::optional<int32_t> ParseInt32(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // An empty text, blanks only, or a bare sign is rejected, and so are trailing blanks, by the
    // digit loop.
    if (i == text.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return std::nullopt;
        v = v * 10 + (text[i] - '0');
        // Allowing one past INT32_MAX lets "-2147483648" through, while stopping accumulation long
        // before int64 could overflow.
        if (v > int64_t(INT32_MAX) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return std::nullopt;
    return static_cast<int32_t>(v);
}

namespace {

// Partitions around the middle record; the two parts are sorted independently, so which one is
// done first does not change the result: the smaller one recurses, keeping the depth logarithmic.
void QuickSort(std::vector<TLrcLine>& a, int L, int R) {
    while (L < R) {
        int I = L, J = R;
        // The pivot's time is copied, because the swaps below move the record it came from.
        const int32_t pivot = a[(L + R) / 2].Time;
        do {
            while (a[I].Time < pivot) ++I;
            while (a[J].Time > pivot) --J;
            if (I <= J) {
                std::swap(a[I], a[J]);
                ++I;
                --J;
            }
        } while (I <= J);
        // Recursing into the smaller part and looping on the larger keeps the recursion depth
        // logarithmic.
        if (J - L < R - I) {
            QuickSort(a, L, J);
            L = I;
        } else {
            QuickSort(a, I, R);
            R = J;
        }
    }
}

}  // namespace

void SortByTime(std::vector<TLrcLine>& lines) {
    if (!lines.empty()) QuickSort(lines, 0, static_cast<int>(lines.size()) - 1);
}

}  // namespace LrcReader
