#pragma once
// How a mirror serves song files: well, or in one of the ways real mirrors fail.
#include <optional>
#include <string>
#include <string_view>

struct MirrorBehaviour {
    enum class Kind {
        Ok,        // 200 with Content-Length, 206 for a range
        Slow,      // amount = kilobytes per second
        Stall,     // sends `amount` bytes, then nothing for up to `seconds`
        Reset,     // sends `amount` bytes, then drops the connection
        NoLength,  // no Content-Length; the end of the body is the end of the connection
        Small,     // a body of only `amount` bytes
        Status,    // answers with status `amount` (404, 500, ...)
        Redirect,  // `amount` redirects in a row before the file
    };
    Kind kind = Kind::Ok;
    long long amount = 0;
    int seconds = 0;  // Stall: 0 means the server's stall limit
};

// Texts: ok, slow:KB, stall:BYTES[:SECONDS], reset:BYTES, nolength, small:BYTES, status:CODE,
// redirect:HOPS. BYTES may end in k or m. Empty when the text is not one of these.
std::optional<MirrorBehaviour> ParseMirrorBehaviour(std::string_view text);
std::string DescribeMirrorBehaviour(const MirrorBehaviour& behaviour);
extern const char* const kMirrorBehaviourHelp;
