#include "jobs/core/SongPageAddress.h"

#include "service/SiteRules.h"
#include "service/WebHelpers.h"

namespace {

// A reference address holding this text points to the service's song page, not to the file.
constexpr const char* kSongPageMark = "134217728";

}  // namespace

bool IsSongPageAddress(const std::string& address) {
    return address.find(kSongPageMark) != std::string::npos;
}

std::string AddressFromSongPage(const std::string& pageAddress) {
    return RegexFirstGroup(FetchPageText(pageAddress), kSongPagePattern);
}
