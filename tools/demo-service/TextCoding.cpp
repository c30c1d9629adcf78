/*
 * Converts text between UTF-8 and GB18030 through iconv, checks UTF-8 validity, and makes the
 * escaped forms used in links and HTML. Convert is shared by both directions and differs only in
 * whether bad input throws or becomes "?". Each call opens and closes its own iconv descriptor, so
 * calls share no state. Encode escapes only ASCII bytes and passes every byte from 0x80 up
 * unchanged, so multi-byte characters stay intact in links.
 */
#include "TextCoding.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace {

std::string Convert(std::string_view input, const char* to, const char* from, bool lenient) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    std::string out;
    // Only a size hint; the output grows by up to 4096 bytes per pass.
    out.reserve(input.size() * 2);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // iconv advances in and outPtr; whatever it wrote is kept before the error check, so
        // converted text before a bad byte is not lost.
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (rc == static_cast<size_t>(-1)) {
            // E2BIG only means the buffer filled; the loop empties it and goes on from where iconv
            // stopped.
            if (errno == E2BIG) continue;
            if (!lenient) {
                iconv_close(cd);
                throw std::runtime_error("text cannot be converted to the service's encoding");
            }
            out.push_back('?');  // EILSEQ or EINVAL: skip one byte and go on
            // A multi-byte sequence cut off at the end is skipped one byte at a time, each byte
            // giving its own "?".
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

// Encodes for one query value or one path segment.
bool NeedsEscape(unsigned char c, bool inQuery) {
    // Control characters and DEL are escaped in both places.
    if (c < 0x20 || c == 0x7f) return true;
    switch (c) {
        case '"':
        case '#':
        case '%':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '}':
        case '|':
        case '\'':
        case '?':
        case '/':
            return true;
        case '&':
        case '+':
        case '=':
            // These split a query into pairs, so they are escaped in a query value but kept in a
            // path segment.
            return inQuery;
        default:
            return false;
    }
}

std::string Encode(std::string_view utf8, bool inQuery) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : utf8) {
        if (c == ' ') {
            // In a path "+" would stay a literal plus, so a blank there needs "%20".
            out += inQuery ? "+" : "%20";
        } else if (c < 0x80 && NeedsEscape(c, inQuery)) {
            out += '%';
            // Two upper-case hex digits: '#' (0x23) gives "%23".
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
    // Strict, so text without a GB18030 form throws instead of turning into "?".
    return Convert(utf8, "GB18030", "UTF-8", false);
}
std::string GbkToUtf8(std::string_view gbk) {
    return Convert(gbk, "UTF-8", "GB18030", true);
}

bool IsValidUtf8(std::string_view bytes) {
    // Converting UTF-8 to itself makes iconv reject bad sequences; the output is thrown away.
    iconv_t cd = iconv_open("UTF-8", "UTF-8");
    // Without the converter nothing counts as UTF-8, so QueryWord reads every keyword as GBK.
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    bool ok = true;
    char buffer[4096];
    while (inLeft > 0 && ok) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // Any failure other than a full buffer, a sequence cut at the end included, marks the
        // input invalid; empty input is valid.
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) && errno != E2BIG) ok = false;
    }
    iconv_close(cd);
    return ok;
}

std::string EncodeForQuery(std::string_view utf8) {
    return Encode(utf8, true);
}
std::string EncodeForPath(std::string_view utf8) {
    return Encode(utf8, false);
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}
