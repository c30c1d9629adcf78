#pragma once
// The site rules: the built-in rules text, its file "SysCon.ini" beside the program, the page
// patterns outside the file and the service's address forms. Hosts are values, so tests can aim
// the logic at a server on any port.
#include <string>

struct ServiceHosts {
    std::string search = VORLO_SEARCH_HOST;
    std::string chart = VORLO_CHART_HOST;
    std::string image = VORLO_IMAGE_HOST;
};
ServiceHosts& DefaultHosts();  // the build's hosts; tests may change them

std::string BuiltInRulesText(const ServiceHosts& hosts);                     // CRLF line ends
void WriteBuiltInRules(const std::string& path, const ServiceHosts& hosts);  // throws IniWriteError
std::string SearchRowPattern(const ServiceHosts& hosts);

extern const char* const kSingerLinkPattern;
extern const char* const kNoSingerPattern;
extern const char* const kSongPagePattern;    // the DownloadUrl line
extern const char* const kSourceListPattern;  // the Search line

struct ChartRule {
    std::string url;
    std::string regexp;
    int xPage = 1, xSong = 2, xSinger = 3;
};
// Reads chart n's keys from a rules file with every fallback.
ChartRule ReadChartRule(const std::string& rulesPath, int chart);

std::string SearchPageUrl(const ServiceHosts& hosts, const std::string& keyword, const std::string& filter);
std::string SourceListUrl(const std::string& searchUrl, int songType);
std::string LyricsSearchUrl(const ServiceHosts& hosts, const std::string& word);
