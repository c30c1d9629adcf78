#pragma once
// Whether a mirror's answer to "Range: bytes=N-" continues a part file of N bytes: only a 206 whose
// Content-Range is exactly "bytes N-(total-1)/total", with the total the song was known to have
// (when it is known). Anything else means the bytes so far cannot be trusted to fit.
#include <string>

// The song's total size when the answer continues the part file, else -1.
long long ContinuedTotal(long long from, long long expectedTotal, int status, const std::string& contentRange);
