/*
 * Builds the built-in rules text and the service's request addresses from a set of hosts, and
 * reads one chart's rule back from a rules file. The chart sections name a parser section, and
 * ReadChartRule follows that name to the regular expression and its group numbers, with a default
 * for each missing key.
 */
#include "service/SiteRules.h"

#include <vector>

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "service/TextTrim.h"

// Group 1 is the link, group 2 the link text; ParseChartRows takes group 2 of its singer pattern.
const char* const kSingerLinkPattern = R"~(<a href="([^"]+&ct=134217728&[^"]+)" target=_blank>([^<>]+)</a>)~";
const char* const kNoSingerPattern = R"~(<a href="([^"]+&ct=134217728&[^"]+)" target=_blank>([^<>]+)</a></td>)~";
const char* const kSongPagePattern = R"~(歌曲名：<a href="([^"]+?)" target="_blank">)~";
const char* const kSourceListPattern = R"~(<a href="([^"]+?)" target="_blank" title="请点击左键！来源网址+?)~";

namespace {

// Group 1 is the link, group 2 the song text and group 3 the text inside the parentheses, matching
// x_page=1, x_song=2 and x_singer=3 below.
const char* const kParser0Pattern =
    R"~(<a href="([^"]+&ct=134217728&[^"]+)" target=_blank>([^<>]+)</a>[^<>]*\(([^\)]+)\)[^<>]*</td>)~";
const char* const kNoSingerParserPattern = R"~(<a href="([^"]+&ct=134217728&[^"]+)" target=_blank></td>)~";

struct ChartEntry {
    const char* title;
    const char* path;
    const char* parser;
};

// Entry n becomes section "Top" n; its parser names one of the parser sections of the rules text.
const ChartEntry kCharts[10] = {
    {"歌曲TOP500", "/topso/mp3topsong.html#top2", "Parser0"},   {"新歌TOP100", "/list/newhits.html#top1", "Parser0"},
    {"校园歌曲", "/xiaoyuan/mp3topsong.html#top13", "Parser1"}, {"民歌精选", "/minge/mp3topsong.html", "Parser1"},
    {"经典老歌", "/list/oldsong.html#top6", "Parser0"},         {"电影金曲", "/list/movies.html#top4", "Parser0"},
    {"相声小品", "/list/xiangsheng.html#top17", "Parser1"},     {"热门DJ", "/list/dj.html#top10", "Parser1"},
    {"摇滚音乐", "/list/yaogun.html#top21", "Parser1"},         {"热门Flash", "/list/flash.html#top11", "Parser1"},
};

// The search resumes after the inserted text, so the replacement itself is never rescanned and
// cannot cause a second match.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

}  // namespace

// A single instance is created on first call; changes made through the reference are seen by every
// later caller.
ServiceHosts& DefaultHosts() {
    static ServiceHosts hosts;
    return hosts;
}

// Capture groups in order: link, address from the title, link text, the re=si text, a cell, the
// size or its alternative, another cell, and the number in the image name.
std::string SearchRowPattern(const ServiceHosts& hosts) {
    return std::string(
               R"~(<a href="([^"]+?)" target="_blank" title="[^"]*\s+(http://[^"]+[a-z0-9])\s+[^>]*>(.*)</a>)~") +
           R"~(.*re=si">(.*)</a>)~" + R"~(.*<td>(.*)</td>.*<td>.*</td>.*<td>.*</td>.*<td>.*</td>)~" +
           R"~(.*<td>([0-9\.]+ [A-Z]|未知)</td>\s*<td[^>]*>([^<>]+)</td>\s+<td[^>]*><img[^>]*src="http://)~" +
           hosts.image +  // as in an address: its dots stay unescaped
           R"~(/img/mp3/d([0-9]+)\.gif"[^>]*></td>)~";
}

// Each section is a list of lines whose first element is its bracketed header.
std::string BuiltInRulesText(const ServiceHosts& hosts) {
    std::vector<std::vector<std::string>> sections = {
        {"[SearchEx]", "Ex=" + SearchRowPattern(hosts)},
        {"[DownloadUrl]", kSongPagePattern},
        {"[Search]", kSourceListPattern},
        {"[Parser0]", std::string("regexp=") + kParser0Pattern, "x_song=2", "x_singer=3", "x_page=1"},
        {"[Parser1]", std::string("regexp=") + kSingerLinkPattern, "x_song=2", "x_singer=-1", "x_page=1"},
        {"[NoSingerParser]", std::string("regexp=") + kNoSingerParserPattern},
    };
    // The ten chart sections Top0 to Top9 follow the fixed sections, each with its chart address
    // on the chart host.
    for (int n = 0; n < 10; ++n)
        sections.push_back({"[Top" + std::to_string(n) + "]", std::string("title=") + kCharts[n].title,
                            "url=http://" + hosts.chart + kCharts[n].path, std::string("parser=") + kCharts[n].parser});

    std::string text;
    // Every line ends in CRLF, and sections are separated by one empty line: {"[A]","k=v"} then
    // {"[B]"} gives "[A]\r\nk=v\r\n\r\n[B]\r\n".
    for (size_t i = 0; i < sections.size(); ++i) {
        if (i > 0) text += "\r\n";  // the empty line between sections
        for (const auto& line : sections[i]) text += line + "\r\n";
    }
    return text;
}

void WriteBuiltInRules(const std::string& path, const ServiceHosts& hosts) {
    // A false result from WriteFileAtomically becomes an IniWriteError carrying the path.
    if (!WriteFileAtomically(path, BuiltInRulesText(hosts))) throw IniWriteError(path);
}

ChartRule ReadChartRule(const std::string& rulesPath, int chart) {
    const IniDocument rules = IniDocument::Load(rulesPath);
    const std::string section = "Top" + std::to_string(chart);
    ChartRule rule;
    rule.url = rules.ReadString(section, "url", "");
    std::string parser;
    // Find separates a missing key, which falls back to parser0, from a key present but empty,
    // handled below.
    if (!rules.Find(section, "parser", parser)) parser = "parser0";
    // The rule then has only its url, and its regexp stays empty.
    if (parser.empty()) return rule;  // names no section: the chart gets no rows
    rule.regexp = rules.ReadString(parser, "regexp", "");
    rule.xPage = rules.ReadInteger(parser, "x_page", 1);
    rule.xSong = rules.ReadInteger(parser, "x_song", 2);
    rule.xSinger = rules.ReadInteger(parser, "x_singer", 3);
    return rule;
}

// The keyword is trimmed of codes 0 to 32 and encoded; the filter, such as "lm=2", is appended
// after "&" unchanged.
std::string SearchPageUrl(const ServiceHosts& hosts, const std::string& keyword, const std::string& filter) {
    return "http://" + hosts.search +
           "/m?f=ms&tn=vorlomp3&ct=134217728&lf=&rn=&word=" + EncodeQueryValueForService(TrimBlanks(keyword)) + "&" +
           filter;
}

std::string SourceListUrl(const std::string& searchUrl, int songType) {
    std::string url = searchUrl;
    // Turns "m?tn=" into "m?f=ms&tn=" wherever it occurs; the song type is then appended, so stWma
    // gives a trailing "&lm=2".
    ReplaceAll(url, "m?tn=", "m?f=ms&tn=");
    return url + "&lm=" + std::to_string(songType);
}

std::string LyricsSearchUrl(const ServiceHosts& hosts, const std::string& word) {
    // The word is inserted as given, with no trimming or encoding here.
    return "http://" + hosts.search + "/m?tn=vorlomp3lyric&word=" + word + "&ct=150994944&lm=-1&lf=3";
}
