#pragma once
// Search and chart pages in the markup the built-in patterns read, for the song list tests.
// Pages are built as UTF-8; ServePage encodes them as the service does (GBK).
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "service/ConfigInfo.h"
#include "service/SiteRules.h"
#include "support/FixtureHttpServer.h"
#include "support/TempFolder.h"

namespace listspages {

// One test's service: a program folder of its own (the rules file and the chart cache go there)
// and a fixture server standing in for every host of the music service.
struct ServiceStandIn {
    TempFolder dir;
    FixtureHttpServer server;
    ServiceStandIn() {
        SetAppDir(dir.Path());
        DefaultHosts().search = DefaultHosts().chart = DefaultHosts().image = server.Host();
    }
};

struct SearchRow {
    std::string ref, title, singer, album, size, type;
    int speed = 8;
};

inline std::string SearchRowHtml(const SearchRow& r, const std::string& imageHost) {
    return "<tr><td><a href=\"" + r.ref + "\" target=\"_blank\" title=\"source http://src.example/" + "song.mp3 \">" +
           r.title + "</a></td>\r\n<td><a href=\"http://x/m?word=s&re=si\">" + r.singer + "</a></td>\r\n<td>" +
           r.album + "</td><td>lyr</td><td>ring</td><td>x</td>\r\n<td>" + r.size + "</td>\r\n<td class=\"f\">" +
           r.type + "</td>\r\n<td class=\"s\"><img border=0 src=\"http://" + imageHost + "/img/mp3/d" +
           std::to_string(r.speed) + ".gif\" width=30></td></tr>\r\n";
}

inline std::string SearchPageHtml(const std::vector<SearchRow>& rows, const std::string& imageHost) {
    std::string page = "<html><body><table>\r\n";
    for (const SearchRow& r : rows) page += SearchRowHtml(r, imageHost);
    return page + "</table></body></html>\r\n";
}

struct ChartSong {
    std::string title, singer;  // no singer: a link cell that holds the song only
};

inline std::string ChartLink(const std::string& host, const std::string& word, const std::string& text) {
    return "<a href=\"http://" + host + "/m?tn=vorlomp3&ct=134217728&word=" + word + "\" target=_blank>" + text +
           "</a>";
}

// withSinger: the "Song (Singer)" cells of Parser0; otherwise link cells alone (Parser1 and the
// no-singer pass).
inline std::string ChartPageHtml(const std::string& host, const std::vector<ChartSong>& songs) {
    std::string page = "<html><body><table>\r\n";
    for (const ChartSong& s : songs) {
        page += "<tr><td>" + ChartLink(host, s.title, s.title);
        if (!s.singer.empty()) page += " (" + ChartLink(host, s.singer, s.singer) + ")";
        page += "</td></tr>\r\n";
    }
    return page + "</table></body></html>\r\n";
}

// The paths of the built-in chart addresses (the fragment is not sent).
inline const char* ChartPath(int chart) {
    static const char* const paths[10] = {
        "/topso/mp3topsong.html", "/list/newhits.html", "/xiaoyuan/mp3topsong.html", "/minge/mp3topsong.html",
        "/list/oldsong.html",     "/list/movies.html",  "/list/xiangsheng.html",     "/list/dj.html",
        "/list/yaogun.html",      "/list/flash.html",
    };
    return paths[chart];
}

// A rules file of the user's own for chart 2: one short link per song and no singer, so that a
// chart of 100,000 songs fits within a page's size bound.
inline std::string CompactChartRules(const std::string& host, const std::string& path) {
    return "[Top2]\r\nurl=http://" + host + path +
           "\r\nparser=compact\r\n\r\n[compact]\r\n"
           "regexp=<a href=\"([^\"]+)\">([^<>]*)</a>\r\nx_singer=-1\r\n";
}

inline std::string CompactChartPage(int songs) {
    std::string page = "<html><body>\r\n";
    for (int i = 0; i < songs; ++i) page += "<a href=\"/s/" + std::to_string(i) + "\">t" + std::to_string(i) + "</a>\n";
    return page + "</body></html>\r\n";
}

inline void ServePage(FixtureHttpServer& server, const std::string& path, const std::string& utf8Page) {
    server.Route(path, FixtureResponse::Text(Utf8ToGb18030(utf8Page), "text/html; charset=gbk"));
}

}  // namespace listspages
