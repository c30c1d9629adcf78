#pragma once
// The service's pages, in the shapes the program's patterns read. Built as UTF-8; the server
// sends them as GBK.
#include <string>
#include "Catalogue.h"
#include "Links.h"
#include "MirrorSettings.h"

struct PageContext {
    const Catalogue& catalogue;
    const MirrorSettings& mirrors;
    const Links& links;
};

// The keyword search page, which is also the source list of a chart song: one row per source
// (song and mirror) of every song that matches all words; lm -1 shows every format.
std::string SearchResultPage(const PageContext& ctx, const std::string& word, int lm);
// The song (source) page: the "歌曲名：" link to the file on the mirror.
std::string SongPage(const PageContext& ctx, const Song& song, const std::string& mirror);
// Chart pages, in lower-case markup (the program lower-cases them before matching).
std::string ChartPage(const PageContext& ctx, int chart);
std::string LyricsSearchPage(const PageContext& ctx, const std::string& word);
std::string IndexPage(const PageContext& ctx);
std::string ErrorPage(int status, const std::string& what);
std::string NotFoundPage(const std::string& what);

// Words of a query, ASCII letters lower-cased; a song matches when its title, singer and album
// together hold every word.
bool SongMatches(const Song& song, const std::string& word);
