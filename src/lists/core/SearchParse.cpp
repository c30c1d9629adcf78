/*
 * Cuts a search result page into song rows using the numbered groups of the pattern, and maps the
 * speed picture's number to a speed word.
 */
#include "lists/core/SearchParse.h"

#include "platform/RegExpr.h"
#include "platform/RegExprBudget.h"
#include "service/WebHelpers.h"

std::string SpeedTextOf(const std::string& pictureNumber) {
    // Leading zeros are dropped first: "007" becomes "7" and gives "快", while "05" gives "中".
    size_t first = pictureNumber.find_first_not_of('0');
    if (first == std::string::npos) return "慢";  // 0, or nothing
    const std::string digits = pictureNumber.substr(first);
    if (digits.size() > 1) return "快";  // 10 and above
    const int n = digits[0] - '0';
    if (n >= 7) return "快";
    if (n >= 5) return "中";
    return "慢";
}

void ParseSearchPage(const std::string& pattern, const std::string& page, TSongSInfo& results) {
    RegExprBudget budget;
    RegExpr re(pattern, RegExpr::Mode::LazyCaseless, &budget);
    // Groups read: 1 address, 3 title, 4 singer, 5 album, 6 size, 7 type, 8 speed number. Group 2
    // is not read.
    for (bool found = re.Exec(page); found; found = re.ExecNext()) {
        TSongRow row = results.Add();
        row->Title = CleanHtmlText(re.Group(3));
        row->Singer = CleanHtmlText(re.Group(4));
        row->Album = CleanHtmlText(re.Group(5));
        // Size and type texts are kept raw. Only title, singer and album go through CleanHtmlText.
        row->SizeText = re.Group(6);
        row->TypeText = re.Group(7);
        row->SpeedText = SpeedTextOf(re.Group(8));
        row->Addresses.assign(1, re.Group(1));
    }
}
