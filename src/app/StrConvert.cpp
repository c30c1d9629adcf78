/*
 * Parses integers and floats strictly: blanks are trimmed, and the rest must be a number entirely.
 * The Try forms report success; StrToInt and StrToFloat turn a failure into EConvertError quoting
 * the text.
 */
#include "app/StrConvert.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

bool ParseInt(std::string_view s, int& out) {
    s = Trimmed(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // The number must start right after the sign and prefix, which rejects a second sign or a
    // blank inside.
    if (s.empty() || !std::isxdigit(static_cast<unsigned char>(s.front()))) return false;
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    // Hexadecimal takes the full 32-bit pattern ($FFFFFFFF is -1), decimal must fit.
    if (base == 16) {
        if (magnitude > UINT32_MAX) return false;
        uint32_t bits = static_cast<uint32_t>(magnitude);
        // Negation wraps in 32 bits: "-$1" gives 0xFFFFFFFF, which reads as -1.
        out = static_cast<int32_t>(negative ? 0u - bits : bits);
        return true;
    }
    int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    // INT32_MAX + 1 is allowed only as a negative: "-2147483648" fits, "2147483648" fails.
    if (magnitude > uint64_t(INT32_MAX) + 1 || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool ParseFloat(std::string_view s, double& out) {
    s = Trimmed(s);
    // Only plain decimal notation: no "inf", "nan" or hexadecimal floats.
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && s[i] == '.') ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    // Leftover text, as in "1.5x", fails here; "inf" and "nan" have already failed for want of
    // digits.
    if (i != s.size()) return false;
    std::string_view number = s;
    // std::from_chars does not accept a leading '+', so it is dropped once the form has been
    // checked.
    if (number.front() == '+') number.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    // A value too large for double, such as 1e999, is out of range and fails.
    if (ec != std::errc() || end != number.data() + number.size()) return false;
    out = v;
    return true;
}

}  // namespace

bool TryStrToInt(const std::string& text, int& out) {
    return ParseInt(text, out);
}

bool TryStrToFloat(const std::string& text, double& out) {
    return ParseFloat(text, out);
}

int StrToInt(const std::string& text) {
    int v = 0;
    if (!ParseInt(text, v)) throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

double StrToFloat(const std::string& text) {
    double v = 0;
    if (!ParseFloat(text, v)) throw EConvertError("'" + text + "' is not a valid floating point value");
    return v;
}
