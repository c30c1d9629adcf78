/*
 * Checks that a 206 answer to a byte-range request resumes exactly where the part file ends and
 * covers the rest of the song.
 */
#include "jobs/core/RangeAnswer.h"

#include <charconv>
#include <string_view>

namespace {

// A run of decimal digits at the start of `text`, consumed; false when there is none or it overflows.
bool TakeNumber(std::string_view& text, long long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts a leading minus, so a sign is rejected explicitly; an empty view fails in
    // from_chars before front() is reached.
    if (error != std::errc() || end == text.data() || text.front() == '-' || text.front() == '+') return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

bool TakeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

long long ContinuedTotal(long long from, long long expectedTotal, int status, const std::string& contentRange) {
    constexpr std::string_view kUnit = "bytes ";
    std::string_view text = contentRange;
    // Only a 206 whose header starts with the "bytes " unit qualifies; a 200 or any other unit
    // gives -1.
    if (status != 206 || text.substr(0, kUnit.size()) != kUnit) return -1;
    text.remove_prefix(kUnit.size());
    long long first = 0, last = 0, total = 0;
    if (!TakeNumber(text, first) || !TakeChar(text, '-') || !TakeNumber(text, last) || !TakeChar(text, '/') ||
        !TakeNumber(text, total) || !text.empty())
        return -1;
    // With from 1000, "bytes 1000-4999/5000" gives 5000, while "bytes 1000-1999/5000" fails
    // because the range must run to the last byte.
    if (first != from || total <= from || last != total - 1) return -1;
    // An expectedTotal of zero or less means the size is unknown, so any total passes this check.
    if (expectedTotal > 0 && total != expectedTotal) return -1;
    return total;
}
