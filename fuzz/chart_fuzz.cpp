// A chart page as it arrives (GBK bytes), decoded and parsed as chart 0: the built-in Parser0
// rule read from the rules file, then the pass for songs without a singer.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "lists/core/ChartFetch.h"
#include "platform/TextCodec.h"
#include "service/SiteRules.h"

namespace {

ChartRule BuiltInChartZeroRule() {
    char dir[] = "/tmp/vorlo-chart-fuzz.XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    const std::string rules = std::string(dir) + "/SysCon.ini";
    WriteBuiltInRules(rules, DefaultHosts());
    ChartRule rule = ReadChartRule(rules, 0);
    std::filesystem::remove_all(dir);
    if (rule.regexp.empty()) std::abort();
    return rule;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ChartRule rule = BuiltInChartZeroRule();
    TSongSInfo list;
    ParseChartPage(rule, 0, Gb18030ToUtf8(std::string_view(reinterpret_cast<const char*>(data), size)), list);
    return 0;
}
