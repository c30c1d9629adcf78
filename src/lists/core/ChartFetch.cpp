/*
 * Fetches one chart's page and parses it into a song list. Chart 0 gets a second parse pass with a
 * fixed pattern that takes no singer-link pattern.
 */
#include "lists/core/ChartFetch.h"

#include "platform/RegExprBudget.h"
#include "service/WebHelpers.h"

void ParseChartPage(const ChartRule& rule, int chart, const std::string& page, TSongSInfo& list) {
    RegExprBudget budget;  // one for the page: both passes and the singer cells share it
    ParseChartRows(rule.regexp, page, list, kSingerLinkPattern, rule.xPage, rule.xSong, rule.xSinger, budget);
    // Only chart 0 runs this pass. Its rows are appended to the same list after the rule's rows
    // and draw on the same budget.
    if (chart == 0) ParseChartRows(kNoSingerPattern, page, list, "", rule.xPage, rule.xSong, rule.xSinger, budget);
}

void FetchChart(const std::string& rulesPath, int chart, TSongSInfo& list) {
    FetchChart(ReadChartRule(rulesPath, chart), chart, list);
}

void FetchChart(const ChartRule& rule, int chart, TSongSInfo& list) {
    // A rule without a URL fetches nothing and leaves the list untouched.
    if (rule.url.empty()) return;
    const std::string page = FetchPageText(rule.url);
    // An empty page leaves the list as it was, so the caller's check on its row count still
    // applies.
    if (page.empty()) return;
    ParseChartPage(rule, chart, page, list);
}
