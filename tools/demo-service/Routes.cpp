/*
 * Maps each address of the demo service to a handler: the search host "/m" picks a page by its tn
 * parameter, mirror and hop paths hand song files to the file-serving code, lrc and picture paths
 * return raw bytes, and control paths read or change mirror behaviour. Every handler reaches the
 * one ServiceState through a pointer captured at registration. HTML pages are built in UTF-8 and
 * converted to GBK only on the way out, while control replies stay plain UTF-8 text. Error
 * statuses with no body fall through to a not-found page.
 */
#include "Routes.h"

#include <fstream>
#include <iterator>
#include "Charts.h"
#include "Pages.h"
#include "SongFiles.h"
#include "TextCoding.h"

namespace {

// Utf8ToGbk throws on text it cannot convert, so every page builder's output must have a GB18030
// form.
void SendPage(httplib::Response& res, const std::string& utf8Html, int status = 200) {
    res.status = status;
    res.set_content(Utf8ToGbk(utf8Html), "text/html; charset=gbk");
}

void SendText(httplib::Response& res, const std::string& text, int status = 200) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

// The last value of a query parameter: an address may carry lm twice, and the one the program
// appended comes last.
std::string LastParam(const httplib::Request& req, const char* key) {
    // No value gives a count of 0 and an empty string; for lm=1&lm=3 the index count - 1 = 1 picks
    // "3".
    const size_t count = req.get_param_value_count(key);
    return count ? req.get_param_value(key, count - 1) : std::string();
}

// The service takes the keyword as GBK bytes (percent-encoded or raw); "ie=utf-8" lets a
// person type UTF-8 into curl or a browser instead.
std::string QueryWord(const httplib::Request& req) {
    const std::string raw = LastParam(req, "word");
    // Both tests must pass: "UTF-8" in any case is accepted through AsciiLower, but bytes that are
    // not valid UTF-8 are still read as GBK, where undecodable bytes become "?".
    if (AsciiLower(LastParam(req, "ie")) == "utf-8" && IsValidUtf8(raw)) return raw;
    return GbkToUtf8(raw);
}

// Returns -1 for a missing or non-numeric value: stoi throws on empty text, non-digits and
// overflow, and the used check rejects trailing text, so "2" gives 2 but "2x" gives -1.
int FormatFilter(const httplib::Request& req) {
    const std::string text = LastParam(req, "lm");
    try {
        size_t used = 0;
        int lm = std::stoi(text, &used);
        return used == text.size() ? lm : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

std::string ReadWholeFile(const std::string& path) {
    // Binary mode passes the lyric bytes through unchanged; a file that cannot be opened yields an
    // empty string rather than an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Built once on first call and returned by reference; the explicit length is needed because the
// bytes contain zeros that would end a plain C string early.
const std::string& SpeedPictureGif() {
    static const std::string gif(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00"
        "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
        43);
    return gif;
}

void ServeSearchHost(const ServiceState& s, const httplib::Request& req, httplib::Response& res) {
    const PageContext ctx{s.catalogue, s.mirrors, s.links};
    const std::string tn = LastParam(req, "tn");
    // Any other tn, an empty one included, gets a 404 page that names it.
    if (tn == "vorlomp3") {
        SendPage(res, SearchResultPage(ctx, QueryWord(req), FormatFilter(req)));
    } else if (tn == "vorlomp3lyric") {
        SendPage(res, LyricsSearchPage(ctx, QueryWord(req)));
    } else if (tn == "vorlosong") {
        const Song* song = s.catalogue.FindSong(LastParam(req, "id"));
        const std::string mirror = LastParam(req, "src");
        // The song and the mirror named by src must both exist; either one missing gives the same
        // 404.
        if (song && s.catalogue.FindMirror(mirror))
            SendPage(res, SongPage(ctx, *song, mirror));
        else
            SendPage(res, NotFoundPage("歌曲"), 404);
    } else {
        SendPage(res, NotFoundPage("tn=" + tn), 404);
    }
}

void ServeMirrorFile(const ServiceState& s, const httplib::Request& req, httplib::Response& res) {
    // matches[1] is the mirror name and matches[2] the song id from the pattern registered below;
    // the last path segment is ignored.
    const Song* song = s.catalogue.FindSong(req.matches[2]);
    const auto behaviour = s.mirrors.Get(req.matches[1]);
    if (!song || !behaviour) {
        SendPage(res, NotFoundPage(req.path), 404);
        return;
    }
    ServeSongFile(res, *song, *behaviour, FileServing{s.links, s.stopping, s.stallLimitSeconds});
}

// The mode is checked before the name, so a request with both wrong reports the mode; a successful
// Set changes the shared MirrorSettings that later mirror requests read.
void ServeControl(const ServiceState& s, const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.get_param_value("name");
    const std::string mode = req.get_param_value("mode");
    const auto behaviour = ParseMirrorBehaviour(mode);
    if (!behaviour) {
        SendText(res, "unknown mode \"" + mode + "\"; one of:\n" + kMirrorBehaviourHelp, 400);
    } else if (!s.mirrors.Set(name, *behaviour)) {
        SendText(res, "unknown mirror \"" + name + "\"\n", 404);
    } else {
        SendText(res, name + "\t" + DescribeMirrorBehaviour(*behaviour) + "\n");
    }
}

}  // namespace

void RegisterRoutes(httplib::Server& server, const ServiceState& state) {
    // The lambdas capture this pointer, not a copy, so they see changes made through
    // state.mirrors.
    const ServiceState* s = &state;
    server.Get("/", [s](const httplib::Request&, httplib::Response& res) {
        SendPage(res, IndexPage(PageContext{s->catalogue, s->mirrors, s->links}));
    });
    server.Get("/m", [s](const httplib::Request& req, httplib::Response& res) { ServeSearchHost(*s, req, res); });
    server.Get(R"(/mirror/([^/]+)/([^/]+)/[^/]*)",
               [s](const httplib::Request& req, httplib::Response& res) { ServeMirrorFile(*s, req, res); });
    // At most two digits keeps std::stoi from overflowing; the number is the count of hops still
    // to go.
    server.Get(R"(/hop/([0-9]{1,2})/([^/]+)/[^/]*)", [s](const httplib::Request& req, httplib::Response& res) {
        const Song* song = s->catalogue.FindSong(req.matches[2]);
        if (!song) return SendPage(res, NotFoundPage(req.path), 404);
        ServeRedirectHop(res, *song, std::stoi(req.matches[1]),
                         FileServing{s->links, s->stopping, s->stallLimitSeconds});
    });
    server.Get(R"(/lrc/([^/]+)\.lrc)", [s](const httplib::Request& req, httplib::Response& res) {
        const Song* song = s->catalogue.FindSong(req.matches[1]);
        // A song without a lyric path gets a 404; a listed file that cannot be read goes out as an
        // empty body with status 200.
        if (!song || song->lrcPath.empty()) return SendPage(res, NotFoundPage(req.path), 404);
        res.set_content(ReadWholeFile(song->lrcPath), "text/plain; charset=gbk");
    });
    server.Get(R"(/img/mp3/d[0-9]+\.gif)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(SpeedPictureGif(), "image/gif");
    });
    server.Get("/control/mirrors", [s](const httplib::Request&, httplib::Response& res) {
        SendText(res, s->mirrors.Listing(s->catalogue));
    });
    server.Get("/control/mirror",
               [s](const httplib::Request& req, httplib::Response& res) { ServeControl(*s, req, res); });
    // Reads entries 0 to 9 of kCharts; dots are escaped because httplib patterns are regular
    // expressions, so "a.html" becomes "a\.html" and no longer matches "aXhtml".
    for (int chart = 0; chart < 10; ++chart) {
        std::string pattern;
        for (const char* c = kCharts[chart].path; *c; ++c)
            pattern += *c == '.' ? std::string("\\.") : std::string(1, *c);
        server.Get(pattern, [s, chart](const httplib::Request&, httplib::Response& res) {
            SendPage(res, ChartPage(PageContext{s->catalogue, s->mirrors, s->links}, chart));
        });
    }
    // A body a handler already set, such as its own 404 page, is kept; only an empty one, e.g. an
    // unmatched path, gets the not-found page with the same status.
    server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (res.body.empty()) SendPage(res, NotFoundPage(req.path), res.status);
    });
}
