/*
 * Parses an optional sign, a "$" or "0x" prefix and digits, checking the running value against a
 * limit after each digit, then stores it as a 32-bit int. Hexadecimal allows up to 0xFFFFFFFF and
 * wraps, so "-$1" and "$FFFFFFFF" both give -1.
 */
#include "platform/IntText.h"

#include <cstdint>

bool TextToInt(std::string_view text, int& out) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Empty text, or a sign or prefix with no digits, gives false.
    if (i == text.size()) return false;
    // Decimal allows 2147483648 only after '-', so "-2147483648" is read and "2147483648" is not.
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * base + digit;
        if (value > limit) return false;
    }
    const auto bits = static_cast<uint32_t>(value);
    // Negating the 32 bits wraps, so "-$FFFFFFFF" gives 1.
    out = static_cast<int>(negative ? 0u - bits : bits);
    return true;
}
