/*
 * Converts text between UTF-8 and GB18030 and percent-encodes it for the service.
 * Utf8SequenceLength holds the strict UTF-8 rules that IsValidUtf8 and SanitizeUtf8 share.
 * Non-ASCII text goes through a per-thread iconv Converter that replaces each byte it cannot
 * convert and carries on. DecodeFileText chooses between the two paths, and both URL encoders turn
 * text into GB18030 bytes before escaping them.
 */
#include "platform/TextCodec.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Length of the valid UTF-8 sequence at p (1..4), or 0 when the bytes there are not one.
size_t Utf8SequenceLength(const unsigned char* p, size_t avail) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    size_t len;
    // The second byte's range is narrowed for E0, ED, F0 and F4, which rejects overlong forms,
    // surrogates and code points above U+10FFFF; for example, E0 80 80 fails because 0x80 is below
    // lo 0xA0.
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c == 0xE0) {
        len = 3;
        lo = 0xA0;
    } else if (c >= 0xE1 && c <= 0xEC)
        len = 3;
    else if (c == 0xED) {
        len = 3;
        hi = 0x9F;
    }  // no surrogates
    else if (c >= 0xEE && c <= 0xEF)
        len = 3;
    else if (c == 0xF0) {
        len = 4;
        lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3)
        len = 4;
    else if (c == 0xF4) {
        len = 4;
        hi = 0x8F;
    }  // nothing above U+10FFFF
    else
        return 0;
    // A sequence cut off by the end of the input is invalid, so a lone lead byte at the end
    // becomes one replacement.
    if (avail < len) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    for (size_t i = 2; i < len; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return len;
}

bool IsAscii(std::string_view bytes) {
    for (unsigned char c : bytes)
        if (c >= 0x80) return false;
    return true;
}

// UTF-8 with every invalid byte replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t len = Utf8SequenceLength(p + i, bytes.size() - i);
        // Only the first byte is replaced, and scanning resumes at the next one, so C3 41 gives
        // U+FFFD followed by "A".
        if (len == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(bytes.data() + i, len);
            i += len;
        }
    }
    return out;
}

// One conversion descriptor per thread and direction: iconv_open is not free, and a descriptor
// must not be shared between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts everything it can; calls onBadByte(out) for a byte it cannot and skips that byte.
    template <typename OnBad>
    std::string Convert(std::string_view in, OnBad onBadByte) {
        // Resetting first keeps shift state left by an earlier conversion on this descriptor from
        // affecting this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // fresh shift state
        std::string out;
        out.reserve(in.size() * 3 / 2 + 16);
        char buf[4096];
        char* inPtr = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        while (inLeft > 0) {
            char* outPtr = buf;
            size_t outLeft = sizeof buf;
            size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(buf, outPtr - buf);
            if (rc != static_cast<size_t>(-1)) continue;
            // E2BIG only means buf is full; what was converted is already appended, so the loop
            // goes on with the rest.
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (a sequence cut off at the end): give up on one byte only.
            onBadByte(out);
            ++inPtr;
            --inLeft;
            // After the skipped byte the state is reset again, so the next bytes are read from a
            // clean start.
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t cd_;
};

std::string HexByte(unsigned char c) {
    static const char digits[] = "0123456789ABCDEF";
    return {'%', digits[c >> 4], digits[c & 15]};
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    while (i < bytes.size()) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        size_t len = Utf8SequenceLength(p + i, bytes.size() - i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string Gb18030ToUtf8(std::string_view bytes) {
    if (IsAscii(bytes)) return std::string(bytes);
    // Each thread opens its descriptor once, on its first non-ASCII call; the constructor throws
    // if iconv lacks this conversion.
    thread_local Converter converter("UTF-8", "GB18030");
    return converter.Convert(bytes, [](std::string& out) { out += kReplacement; });
}

std::string Utf8ToGb18030(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    thread_local Converter converter("GB18030", "UTF-8");
    return converter.Convert(utf8, [](std::string& out) { out += '?'; });
}

std::string DecodeFileText(std::string_view bytes) {
    // The rest is sanitized rather than checked, so invalid bytes after a BOM become U+FFFD
    // instead of being read as GBK.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")  // a BOM says UTF-8 whatever follows
        return SanitizeUtf8(bytes.substr(3));
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Gb18030ToUtf8(bytes);
}

std::string EncodeUrlForService(std::string_view utf8Url) {
    std::string out;
    out.reserve(utf8Url.size() + 16);
    size_t i = 0;
    while (i < utf8Url.size()) {
        const unsigned char c = utf8Url[i];
        if (c >= 0x80) {
            size_t end = i;
            while (end < utf8Url.size() && static_cast<unsigned char>(utf8Url[end]) >= 0x80) ++end;
            for (unsigned char b : Utf8ToGb18030(utf8Url.substr(i, end - i))) out += HexByte(b);
            i = end;
        } else if (c == '%') {
            // "%41" is kept as an escape; "%zz", or a "%" in the last two bytes, is sent as "%25".
            const bool escape = i + 2 < utf8Url.size() && IsHex(utf8Url[i + 1]) && IsHex(utf8Url[i + 2]);
            out += escape ? std::string("%") : HexByte(c);
            ++i;
        } else if (c <= 0x20 || c == 0x7F) {
            out += HexByte(c);
            ++i;
        } else {
            out += static_cast<char>(c);
            ++i;
        }
    }
    return out;
}

std::string EncodeQueryValueForService(std::string_view utf8Value) {
    std::string out;
    for (const unsigned char b : Utf8ToGb18030(utf8Value)) {
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        out += unreserved ? std::string(1, static_cast<char>(b)) : HexByte(b);
    }
    return out;
}
