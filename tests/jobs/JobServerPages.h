#pragma once
// The service's pages a chart job reads, served by the fixture server: a query page that lists one
// source page per candidate, and source pages that link the song file after "歌曲名：".
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "support/FixtureHttpServer.h"

namespace jobtest {

inline FixtureResponse GbkPage(const std::string& utf8) {
    return FixtureResponse::Text(Utf8ToGb18030(utf8), "text/html; charset=gb2312");
}

inline std::string SourceLink(const std::string& url) {
    return "<tr><td><a href=\"" + url + "\" target=\"_blank\" title=\"请点击左键！来源网址 " + url +
           "\">来源</a></td></tr>\n";
}

inline std::string SongLink(const std::string& url) {
    return "<p>歌曲名：<a href=\"" + url + "\" target=\"_blank\">歌</a></p>";
}

// Routes the pages of one chart song whose candidates are `files` (full addresses), and returns
// the song's search address as a chart row holds it.
inline std::string ServeChartSong(FixtureHttpServer& server, const std::string& name,
                                  const std::vector<std::string>& files) {
    std::string list = "<html><body><table>\n";
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string source = "/src/" + name + "/" + std::to_string(i);
        list += SourceLink(server.Url(source));
        server.Route(source, GbkPage("<html>" + SongLink(files[i]) + "</html>"));
    }
    server.Route("/s/" + name + "/m", GbkPage(list + "</table></body></html>"));
    return server.Url("/s/" + name + "/m?tn=baidump3&word=" + name);
}

}  // namespace jobtest
