// Text cut from a page: after the clean-up no tag character or file-name-illegal character is
// left, and no blank at either end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "service/WebHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string clean = CleanHtmlText(std::string(reinterpret_cast<const char*>(data), size));
    if (clean.find_first_of("\\/:*?\"<>|") != std::string::npos) std::abort();
    if (!clean.empty() &&
        (static_cast<unsigned char>(clean.front()) <= ' ' || static_cast<unsigned char>(clean.back()) <= ' '))
        std::abort();
    return 0;
}
