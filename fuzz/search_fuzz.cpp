// A keyword search page as it arrives (GBK bytes), decoded and cut into rows with the built-in
// search-row pattern, lazily and without regard to case, as the search does.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lists/core/SearchParse.h"
#include "platform/TextCodec.h"
#include "service/SiteRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string pattern = SearchRowPattern(DefaultHosts());
    const std::string page = Gb18030ToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    TSongSInfo results;
    ParseSearchPage(pattern, page, results);
    for (int i = 0; i < results.Count(); ++i)
        if (results[i]->Addresses.size() != 1) std::abort();  // a search row brings one address
    return 0;
}
