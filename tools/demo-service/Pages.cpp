/*
 * Builds each page as one HTML string. Head opens it with the GB2312 meta tag and the escaped
 * title, the page body follows, and kFoot closes it, with CRLF line ends throughout. The search
 * and lyrics pages walk the catalogue in order and pick songs with SongMatches. Result rows read
 * each mirror's current behaviour from MirrorSettings, so a changed mode shows at once in the size
 * column. Every link comes from Links and so carries the public host.
 */
#include "Pages.h"

#include <cstdio>
#include <sstream>
#include <vector>
#include "Charts.h"
#include "TextCoding.h"

namespace {

// Lower-cases before splitting, so matching ignores ASCII case; runs of whitespace produce no
// empty words.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(AsciiLower(text));
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

std::string Head(const std::string& title) {
    return "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
           "<title>" +
           HtmlEscape(title) + "</title>\r\n</head>\r\n<body>\r\n";
}

const char* const kFoot = "<p class=foot>&copy;vorlo 演示音乐服务</p>\r\n</body>\r\n</html>\r\n";

// The title with every query word marked the way the service highlights hits.
std::string Highlighted(const std::string& title, const std::vector<std::string>& words) {
    // Positions found in the lower-cased copy are used on the original title, which relies on
    // AsciiLower keeping every byte in place.
    const std::string lower = AsciiLower(title);
    std::vector<bool> marked(title.size(), false);
    for (const std::string& w : words)
        for (size_t at = lower.find(w); at != std::string::npos; at = lower.find(w, at + w.size()))
            for (size_t i = at; i < at + w.size(); ++i) marked[i] = true;
    std::string out;
    size_t i = 0;
    // Emits runs of equal marking: title "Blue Sky" with word "sky" gives "Blue " plain, then
    // "Sky" inside one font tag.
    while (i < title.size()) {
        size_t j = i;
        while (j < title.size() && marked[j] == marked[i]) ++j;
        const std::string piece = HtmlEscape(title.substr(i, j - i));
        out += marked[i] ? "<font color=\"#c60a00\">" + piece + "</font>" : piece;
        i = j;
    }
    return out;
}

std::string SizeText(const Song& song, const MirrorBehaviour& behaviour) {
    // A mirror that sends no Content-Length shows an unknown size instead of the file's size.
    if (behaviour.kind == MirrorBehaviour::Kind::NoLength) return "未知";
    char text[32];
    // Converts bytes to mebibytes with two decimals: 3145728 gives "3.00 M".
    std::snprintf(text, sizeof text, "%.2f M", static_cast<double>(song.size) / 1024.0 / 1024.0);
    return text;
}

// Chart pages write names as they are, with only the angle brackets escaped: the program takes
// a chart's link text without decoding entities.
std::string ChartText(const std::string& text) {
    std::string out;
    // Ampersands and quotes pass through unchanged, unlike with HtmlEscape.
    for (char c : text) out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return out;
}

void ResultRow(std::string& page, const PageContext& ctx, const Song& song, const Mirror& mirror,
               const std::vector<std::string>& words, int number) {
    const Links& l = ctx.links;
    // The current setting wins; the catalogue's behaviour is used only when the name is missing
    // from the settings.
    const MirrorBehaviour behaviour = ctx.mirrors.Get(mirror.name).value_or(mirror.behaviour);
    // A song without an album gets a bare &nbsp; cell; otherwise the cell is a search link for the
    // album name.
    const std::string album =
        song.album.empty() ? "&nbsp;"
                           : "<a href=\"" + l.Base() + "/m?tn=vorlomp3&word=" + EncodeForQuery(song.album) +
                                 "&ct=134217728&lf=&rn=\" target=_blank>" + HtmlEscape(song.album) + "</a>&nbsp;";
    // The title attribute shows the mirror's file address, while the link itself goes to this
    // mirror's song page.
    page += "<tr>\r\n<td class=d>" + std::to_string(number) +
            "</td>\r\n"
            "<td class=d><a href=\"" +
            l.SongPage(song, mirror.name) + "\" target=\"_blank\" title=\"请点击左键！来源网址 " +
            l.MirrorFile(song, mirror.name) + " &#10;右键另存为无效\">" + Highlighted(song.title, words) +
            "</a></td>\r\n"
            "<TD><A HREF=\"" +
            l.SingerSearch(song) + "\">" + HtmlEscape(song.singer) +
            "</A></TD>\r\n"
            "<td>" +
            album +
            "</td>\r\n"
            "<td><a href=\"" +
            l.LyricsSearch(song.title) +
            "\" target=\"_blank\">歌词</a></td>\r\n"
            "<td>试听</td>\r\n"
            "<td>&nbsp;</td>\r\n"
            "<TD>" +
            SizeText(song, behaviour) +
            "</TD>\r\n"
            "<td class=d>" +
            InfoOf(song.format).cellText +
            "</td>\r\n"
            "<td class=d><IMG SRC=\"" +
            l.SpeedPicture(mirror.speed) +
            "\" width=50 height=9 alt=\"链接速度\"></td>\r\n"
            "</tr>\r\n";
}

}  // namespace

bool SongMatches(const Song& song, const std::string& word) {
    const auto words = Words(word);
    // An empty or all-space query matches no song.
    if (words.empty()) return false;
    // The fields are joined with spaces and query words hold none, so a word can never match
    // across two fields.
    const std::string haystack = AsciiLower(song.title + " " + song.singer + " " + song.album);
    for (const std::string& w : words)
        if (haystack.find(w) == std::string::npos) return false;
    return true;
}

std::string SearchResultPage(const PageContext& ctx, const std::string& word, int lm) {
    const auto words = Words(word);
    std::string rows;
    int count = 0;
    for (const Song& song : ctx.catalogue.songs) {
        // A negative lm, such as -1, skips the format filter.
        if ((lm >= 0 && InfoOf(song.format).lm != lm) || !SongMatches(song, word)) continue;
        // Each listed mirror gives one row, numbered across the whole page from 1. A mirror name
        // the catalogue lacks gives no row and uses no number.
        for (const std::string& name : song.mirrors)
            if (const Mirror* mirror = ctx.catalogue.FindMirror(name))
                ResultRow(rows, ctx, song, *mirror, words, ++count);
    }
    std::string page = Head("vorlo MP3搜索_" + word);
    page +=
        "<form name=f1 action=\"/m\"><input type=hidden name=f value=ms><input type=hidden name=tn value=vorlomp3>"
        "<input name=word size=40 value=\"" +
        HtmlEscape(word) + "\"> <input type=submit value=\"搜索\"></form>\r\n";
    // No rows at all gives only the not-found message, without a table.
    if (count == 0) {
        page += "<p>抱歉，没有找到与“" + HtmlEscape(word) + "”相关的歌曲。</p>\r\n";
    } else {
        page += "<p class=info>找到相关歌曲 " + std::to_string(count) +
                " 首</p>\r\n"
                "<table width=\"100%\" border=0 cellpadding=2 cellspacing=0 class=list>\r\n"
                "<tr><th>序号</th><th>歌曲名</th><th>歌手</th><th>专辑</th><th>歌词</th><th>试听</th><th>铃声</th>"
                "<th>大小</th><th>格式</th><th>链接速度</th></tr>\r\n" +
                rows + "</table>\r\n";
    }
    return page + kFoot;
}

// The mirror name is not checked here; the file link is built from it as given.
std::string SongPage(const PageContext& ctx, const Song& song, const std::string& mirror) {
    const Links& l = ctx.links;
    const std::string file = l.MirrorFile(song, mirror);
    return Head(song.title + " " + song.singer) +
           "<table class=song>\r\n"
           "<tr><td>歌曲名：<a href=\"" +
           file + "\" target=\"_blank\">" + HtmlEscape(song.title) +
           "</a></td></tr>\r\n"
           "<tr><td>歌手：" +
           HtmlEscape(song.singer) +
           "</td></tr>\r\n"
           "<tr><td>专辑：" +
           HtmlEscape(song.album) +
           "</td></tr>\r\n"
           "<tr><td>来源网址：" +
           HtmlEscape(file) +
           "</td></tr>\r\n"
           "</table>\r\n" +
           kFoot;
}

std::string ChartPage(const PageContext& ctx, int chart) {
    // chart must be 0 to 9, such as any ChartOfPath result other than -1; kCharts is indexed
    // without a check.
    const ChartInfo& info = kCharts[chart];
    const Links& l = ctx.links;
    std::string page = Head(info.title);
    page += "<div class=nav>";
    // Every chart page links all ten charts, itself included.
    for (const ChartInfo& other : kCharts) page += "<a href=\"" + l.Base() + other.path + "\">" + other.title + "</a> ";
    page += "</div>\r\n<table width=\"100%\" class=list>\r\n<tr><th>排名</th><th>歌曲名</th><th>" +
            std::string(info.singerCell ? "试听" : "歌手") + "</th></tr>\r\n";
    int rank = 0;
    // Rows follow catalogue order. A song placed twice in this chart gets two rows and two ranks.
    for (const Song& song : ctx.catalogue.songs) {
        for (const ChartPlace& place : song.charts) {
            if (place.chart != chart) continue;
            const std::string songLink =
                "<a href=\"" + l.ChartSearch(song) + "\" target=_blank>" + ChartText(song.title) + "</a>";
            page += "<tr><td class=num>" + std::to_string(++rank) + "</td><td class=song>" + songLink;
            // Rows take three shapes. Charts without singerCell put the singer in its own column.
            // singerCell charts add a "(singer link)" after the song link, plus a lyrics link,
            // only when the place shows the singer and the song has one. Otherwise the last cell
            // is blank.
            if (!info.singerCell) {
                page += "</td><td class=singer>" + ChartText(song.singer) + "</td></tr>\r\n";
            } else if (place.singerShown && !song.singer.empty()) {
                page += "&nbsp;(<a href=\"" + l.SingerSearch(song) + "\" target=_blank>" + ChartText(song.singer) +
                        "</a>)</td><td class=act><a href=\"" + l.LyricsSearch(song.title) +
                        "\" target=_blank>歌词</a></td></tr>\r\n";
            } else {
                page += "</td><td class=act>&nbsp;</td></tr>\r\n";
            }
        }
    }
    page += "</table>\r\n";
    return page + kFoot;
}

std::string LyricsSearchPage(const PageContext& ctx, const std::string& word) {
    std::string page = Head("vorlo 歌词搜索_" + word);
    int count = 0;
    for (const Song& song : ctx.catalogue.songs) {
        // Only songs with an LRC file are listed, and the query is matched against title, singer
        // and album as in the song search.
        if (song.lrcPath.empty() || !SongMatches(song, word)) continue;
        ++count;
        page += "<div class=lrc>\r\n<p><b>" + HtmlEscape(song.title) + "</b> 歌手：" + HtmlEscape(song.singer) +
                " 专辑：" + HtmlEscape(song.album) +
                "</p>\r\n"
                "<p><a href=\"" +
                ctx.links.Lrc(song) + "\" >LRC歌词</a> &nbsp; <a href=\"" + ctx.links.ChartSearch(song) +
                "\" target=_blank>搜索歌曲</a></p>\r\n</div>\r\n";
    }
    if (count == 0) page += "<p>抱歉，没有找到与“" + HtmlEscape(word) + "”相关的歌词。</p>\r\n";
    return page + kFoot;
}

std::string IndexPage(const PageContext& ctx) {
    std::string page = Head("vorlo 演示音乐服务");
    page +=
        "<h1>vorlo 演示音乐服务</h1>\r\n<form action=\"/m\"><input type=hidden name=f value=ms>"
        "<input type=hidden name=tn value=vorlomp3><input type=hidden name=ct value=134217728>"
        "<input name=word> <input type=submit value=\"搜索\"></form>\r\n<ul>\r\n";
    for (const ChartInfo& chart : kCharts)
        page += "<li><a href=\"" + ctx.links.Base() + chart.path + "\">" + chart.title + "</a></li>\r\n";
    // The counts come straight from the catalogue, not from MirrorSettings.
    page += "</ul>\r\n<p>" + std::to_string(ctx.catalogue.songs.size()) + " 首歌曲, " +
            std::to_string(ctx.catalogue.mirrors.size()) + " 个镜像 (/control/mirrors)</p>\r\n";
    return page + kFoot;
}

std::string ErrorPage(int status, const std::string& what) {
    return Head(std::to_string(status)) + "<p>" + std::to_string(status) + "：" + HtmlEscape(what) + "</p>\r\n" + kFoot;
}

std::string NotFoundPage(const std::string& what) {
    // Always status 404, with the missing thing named after the fixed prefix.
    return ErrorPage(404, "找不到 " + what);
}
