#pragma once
// Getting one chart from the web: its rule from the rules file, the page and the parse (chart 0
// twice: songs with a singer, then songs whose link cell holds none).
#include <string>
#include "service/SiteRules.h"
#include "service/SongSearchInfo.h"

// Parses an already fetched page into the list; the rules match without regard to case and the
// titles keep theirs. The pattern work has
// one page's RegExprBudget; when it runs out, the rows found so far stay and the rest is dropped.
// Throws RegExprError on an invalid pattern of the rules file.
void ParseChartPage(const ChartRule& rule, int chart, const std::string& page, TSongSInfo& list);

// Reads chart n's rule from the rules file, fetches its page and parses it into the list.
// A page that cannot be fetched leaves the list unchanged.
void FetchChart(const std::string& rulesPath, int chart, TSongSInfo& list);
// The same with the rule already read.
void FetchChart(const ChartRule& rule, int chart, TSongSInfo& list);
