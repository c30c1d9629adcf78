#pragma once
// Getting one chart from the web: its rule from the rules file, the page, the lower-case fold and
// the parse (chart 0 twice: songs with a singer, then songs whose link cell holds none).
#include <string>
#include "service/SiteRules.h"
#include "service/SongSearchInfo.h"

// ASCII A-Z only, byte by byte; on UTF-8 no other character is touched.
void FoldAsciiLower(std::string& text);

// Parses an already fetched page into the list (the page is folded here). The pattern work has
// one page's RegExprBudget; when it runs out, the rows found so far stay and the rest is dropped.
// Throws RegExprError on an invalid pattern of the rules file.
void ParseChartPage(const ChartRule& rule, int chart, std::string page, TSongSInfo& list);

// Reads chart n's rule from the rules file, fetches its page and parses it into the list.
// A page that cannot be fetched leaves the list unchanged.
void FetchChart(const std::string& rulesPath, int chart, TSongSInfo& list);
