/*
 * Turns the mode texts from the catalogue and the command line into MirrorBehaviour values, and
 * back. ParseMirrorBehaviour splits the text at colons and takes the first part as the mode name.
 * It then checks the number of parts and the range of each number. DescribeMirrorBehaviour writes
 * a behaviour back in the same colon form. kMirrorBehaviourHelp is the usage text for these modes.
 */
#include "MirrorBehaviour.h"

#include <charconv>
#include <vector>

namespace {

// Keeps empty parts: "" gives one empty part and "stall:" gives "stall" and "". The caller can
// therefore always read parts[0].
std::vector<std::string_view> SplitColons(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) return parts;
        start = colon + 1;
    }
}

// A whole non-negative number with an optional k (1024) or m (1024*1024) suffix.
std::optional<long long> ParseAmount(std::string_view text, bool allowSuffix) {
    // Example: "4k" with allowSuffix gives 4 × 1024 = 4096. Without allowSuffix it fails, because
    // from_chars stops before the k.
    long long scale = 1;
    if (allowSuffix && !text.empty()) {
        char last = text.back();
        if (last == 'k' || last == 'K') scale = 1024;
        if (last == 'm' || last == 'M') scale = 1024 * 1024;
        if (scale != 1) text.remove_suffix(1);
    }
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects an empty number (this includes a lone "k"), any trailing character from_chars did
    // not consume, and a negative value.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    // Caps the result at 2^40 bytes before multiplying, so value * scale cannot overflow. With the
    // m suffix the largest accepted value is 2^20.
    if (value > (1LL << 40) / scale) return std::nullopt;
    return value * scale;
}

}  // namespace

std::optional<MirrorBehaviour> ParseMirrorBehaviour(std::string_view text) {
    using Kind = MirrorBehaviour::Kind;
    const auto parts = SplitColons(text);
    const std::string_view name = parts[0];
    MirrorBehaviour b;
    auto amountAt = [&](size_t i, bool suffix) {
        return i < parts.size() ? ParseAmount(parts[i], suffix) : std::nullopt;
    };

    // The two modes without a number must stand alone; "ok:5" matches no form below and fails.
    if ((name == "ok" || name == "nolength") && parts.size() == 1) {
        b.kind = name == "ok" ? Kind::Ok : Kind::NoLength;
        return b;
    }
    struct Form {
        std::string_view name;
        Kind kind;
        bool suffix;
        long long min, max;
    };
    // Ranges per mode: slow takes 1 to 1048576 KB with no suffix, status takes 400–599 and
    // redirect takes 0–50 hops. The byte modes take 0 to 2^40 and allow k or m.
    static const Form forms[] = {
        {"slow", Kind::Slow, false, 1, 1024 * 1024}, {"stall", Kind::Stall, true, 0, 1LL << 40},
        {"reset", Kind::Reset, true, 0, 1LL << 40},  {"small", Kind::Small, true, 0, 1LL << 40},
        {"status", Kind::Status, false, 400, 599},   {"redirect", Kind::Redirect, false, 0, 50},
    };
    for (const Form& form : forms) {
        if (name != form.name) continue;
        // Only stall takes a third part, the seconds: "stall:64k:30" gives amount 65536 and
        // seconds 30.
        const size_t maxParts = form.kind == Kind::Stall ? 3 : 2;
        if (parts.size() < 2 || parts.size() > maxParts) return std::nullopt;
        auto amount = amountAt(1, form.suffix);
        if (!amount || *amount < form.min || *amount > form.max) return std::nullopt;
        b.kind = form.kind;
        b.amount = *amount;
        if (parts.size() == 3) {
            auto seconds = amountAt(2, false);
            // Seconds run from 1 to one day; leaving them out keeps 0, which means the server's
            // stall limit.
            if (!seconds || *seconds < 1 || *seconds > 24 * 3600) return std::nullopt;
            b.seconds = static_cast<int>(*seconds);
        }
        return b;
    }
    // The mode name is unknown.
    return std::nullopt;
}

std::string DescribeMirrorBehaviour(const MirrorBehaviour& b) {
    using Kind = MirrorBehaviour::Kind;
    // Only the plain number is written, never a k or m suffix, so "stall:64k" comes back as
    // "stall:65536".
    const std::string amount = std::to_string(b.amount);
    switch (b.kind) {
        case Kind::Ok:
            return "ok";
        case Kind::Slow:
            return "slow:" + amount;
        case Kind::Stall:
            return "stall:" + amount + (b.seconds ? ":" + std::to_string(b.seconds) : "");
        case Kind::Reset:
            return "reset:" + amount;
        case Kind::NoLength:
            return "nolength";
        case Kind::Small:
            return "small:" + amount;
        case Kind::Status:
            return "status:" + amount;
        case Kind::Redirect:
            return "redirect:" + amount;
    }
    // Reached only for a kind value outside the listed enumerators.
    return "ok";
}

const char* const kMirrorBehaviourHelp =
    "  ok                  200 with Content-Length (206 for a Range request)\n"
    "  slow:KB             sends KB kilobytes per second\n"
    "  stall:BYTES[:S]     sends BYTES bytes, then nothing for S seconds (default: the stall limit)\n"
    "  reset:BYTES         sends BYTES bytes, then drops the connection\n"
    "  nolength            no Content-Length; the body ends when the connection closes\n"
    "  small:BYTES         a body of only BYTES bytes (the start of the file)\n"
    "  status:CODE         answers with that status (404, 500, ...)\n"
    "  redirect:N          N redirects in a row, then the file\n"
    "  BYTES may end in k or m (1024, 1048576).\n";
