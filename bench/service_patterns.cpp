// The two page patterns that cut whole pages into rows: the search-row pattern in the lazy,
// caseless mode of the keyword search over a 60-row result page, and the chart pattern Parser0
// (with the singer pattern) over a 500-row chart page. Target: 5 ms each.
#include <benchmark/benchmark.h>

#include "platform/RegExpr.h"
#include "platform/RegExprBudget.h"
#include "service/SiteRules.h"
#include "service/WebHelpers.h"

namespace {

const ServiceHosts kHosts = [] {
    ServiceHosts h;
    h.image = "img.example.com:8686";
    return h;
}();

// Builds a page of `rows` result rows between 4000 blanks of top padding and 3000 of page-list
// padding, so the pattern also has to walk text that holds no row. Each row has the header's nine
// cells: song link, singer link, album, three fixed links, size, format and a speed picture on the
// image host.
std::string SearchResultPage(int rows) {
    std::string page =
        "<html><head><title>搜索结果</title><style>td{font-size:12px}</style></head><body>\n"
        "<div class=\"top\">" +
        std::string(4000, ' ') +
        "</div>\n<table class=\"list\">\n"
        "<tr><th>歌曲名</th><th>歌手</th><th>专辑</th><th>试听</th><th>歌词</th><th>铃声</th>"
        "<th>大小</th><th>格式</th><th>速度</th></tr>\n";
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        page += "<tr>\n<td class=\"d\"><a href=\"http://music.example.com/song?id=" + n +
                "&amp;u=x\" target=\"_blank\" title=\"请点击左键！来源网址  http://mirror" + n +
                ".example.net/music/song" + n + ".mp3  提示\">歌曲 <b>名字</b>" + n +
                "</a></td>\n"
                "<td><a href=\"http://music.example.com/m?word=singer" +
                n + "&re=si\">歌手" + n +
                "</a></td>\n"
                "<td>专辑" +
                n +
                " &amp; 精选</td>\n<td><a href=\"#\">试听</a></td>\n<td><a href=\"#\">歌词</a></td>\n"
                "<td><a href=\"#\">铃声</a></td>\n"
                "<td>" +
                (i % 7 == 0 ? std::string("未知") : std::to_string(2 + i % 5) + "." + std::to_string(i % 10) + " M") +
                "</td>\n<td class=\"f\">mp3</td>\n<td class=\"s\"><img border=\"0\" src=\"http://" + kHosts.image +
                "/img/mp3/d" + std::to_string(1 + i % 9) + ".gif\" alt=\"速度\"></td>\n</tr>\n";
    }
    page += "</table>\n<div class=\"pages\">" + std::string(3000, ' ') + "</div></body></html>\n";
    return page;
}

// Each chart row holds a number cell, a song link and a singer link in parentheses (the part the
// singer pattern picks up), and a lyrics link.
std::string ChartPage(int rows) {
    std::string page = "<html><head><title>歌曲top500</title></head><body>\n<table>\n";
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        page += "<tr><td class=\"n\">" + n +
                "</td><td><a href=\"http://music.example.com/m?tn=vorlomp3&ct=134217728&word=song" + n +
                "&lm=-1\" target=_blank>歌曲" + n +
                "</a> (<a href=\"http://music.example.com/m?tn=vorlomp3&ct=134217728&word=singer" + n +
                "&lm=-1\" target=_blank>歌手" + n + "</a>)</td><td><a href=\"http://music.example.com/lrc?w=" + n +
                "\">歌词</a></td></tr>\n";
    }
    page += "</table></body></html>\n";
    return page;
}

// Times one whole pass of the search over the page: every row match, plus the clean-up of groups
// 3, 4 and 5 that the search applies to each.
void SearchRowsOf60RowPage(benchmark::State& state) {
    const std::string page = SearchResultPage(60);
    const std::string pattern = SearchRowPattern(kHosts);
    int rows = 0;
    for (auto _ : state) {
        // Budget and matcher are built inside the loop, so every pass starts from the same state
        // and the timing includes building them.
        RegExprBudget budget;
        RegExpr re(pattern, RegExpr::Mode::LazyCaseless, &budget);
        rows = 0;
        // Exec finds the first match and ExecNext each following one, until either returns false.
        for (bool found = re.Exec(page); found; found = re.ExecNext()) {
            benchmark::DoNotOptimize(CleanHtmlText(re.Group(3)));
            benchmark::DoNotOptimize(CleanHtmlText(re.Group(4)));
            benchmark::DoNotOptimize(CleanHtmlText(re.Group(5)));
            ++rows;
        }
    }
    // `rows` holds the last pass's count; a pattern that finds more or fewer than the 60 built
    // rows fails the benchmark instead of reporting a time.
    if (rows != 60) state.SkipWithError("the search-row pattern did not find 60 rows");
    state.counters["rows"] = rows;
    state.counters["page_kb"] = static_cast<double>(page.size()) / 1024;
}
BENCHMARK(SearchRowsOf60RowPage)->Unit(benchmark::kMillisecond);

// The same page when the speed pictures come from another host: no row matches, and every
// result link makes the lazy pattern scan the rest of the page.
void SearchRowsOfPageWithForeignImageHost(benchmark::State& state) {
    // Only the image host differs, so the page still carries the old host and the pattern looks
    // for the new one.
    ServiceHosts other = kHosts;
    other.image = "elsewhere.example.org";
    const std::string page = SearchResultPage(60);
    const std::string pattern = SearchRowPattern(other);
    for (auto _ : state) {
        RegExprBudget budget;
        RegExpr re(pattern, RegExpr::Mode::LazyCaseless, &budget);
        if (re.Exec(page)) state.SkipWithError("matched a foreign host");
    }
}
BENCHMARK(SearchRowsOfPageWithForeignImageHost)->Unit(benchmark::kMillisecond);

void ChartRowsOf500RowPage(benchmark::State& state) {
    const std::string page = ChartPage(500);
    // The marker "[Parser0]\r\nregexp=" is 18 characters long, so `at` is the first character of
    // the value, which runs to the next CRLF. Only the pattern is taken; the other rule fields
    // keep their defaults.
    const ChartRule rule = [] {
        ChartRule r;
        const std::string text = BuiltInRulesText(kHosts);
        const size_t at = text.find("[Parser0]\r\nregexp=") + 18;
        r.regexp = text.substr(at, text.find("\r\n", at) - at);
        return r;
    }();
    int rows = 0;
    for (auto _ : state) {
        // A new list and budget each pass, so rows from an earlier pass never pile up.
        TSongSInfo list;
        RegExprBudget budget;
        ParseChartRows(rule.regexp, page, list, kSingerLinkPattern, rule.xPage, rule.xSong, rule.xSinger, budget);
        // With 500 chart rows the list is expected to hold 501 entries; the count is taken one
        // lower, so the row checked below is index 499, the last chart row.
        rows = list.Count() - 1;
        if (list[rows - 1]->Singer.empty()) state.SkipWithError("no singer in the last row");
    }
    // Checked after the loop on the last pass's count, as in the search benchmark.
    if (rows != 500) state.SkipWithError("the chart pattern did not find 500 rows");
    state.counters["rows"] = rows;
    state.counters["page_kb"] = static_cast<double>(page.size()) / 1024;
}
BENCHMARK(ChartRowsOf500RowPage)->Unit(benchmark::kMillisecond);

}  // namespace
