#pragma once
// Cutting a search result page into song rows with the search-row pattern.
#include <string>
#include "service/SongSearchInfo.h"

// Speed class of the speed picture's number: 7 and above "快", 5 and 6 "中", below 5 "慢".
std::string SpeedTextOf(const std::string& pictureNumber);

// Appends one row per match (pattern matched lazily and without regard to case). The pattern work
// has one page's RegExprBudget; when it runs out, the rows found so far stay. Throws RegExprError
// on a bad pattern.
void ParseSearchPage(const std::string& pattern, const std::string& page, TSongSInfo& results);
