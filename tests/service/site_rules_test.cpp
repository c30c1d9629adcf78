/*
 * Checks the site rules module: the built-in rules text made for a given set of hosts, compared
 * byte for byte with CRLF line ends, its written form on disk and over a planted link, and the
 * chart rules read back from such a file with their fallbacks. It also covers the search,
 * source-list and lyrics addresses and the mapping between list items, song types and format
 * filters. One fixed set of test hosts is fed to every builder, so each place a host is spliced
 * into text or an address shows up in the expected strings.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/RegExpr.h"
#include "service/SiteRules.h"
#include "service/SongSearchInfo.h"
#include "support/TempFolder.h"

namespace {

// Each host has its own name and port, so an expected string shows which host a piece of text or
// an address took.
ServiceHosts TestHosts() {
    ServiceHosts hosts;
    hosts.search = "search.test:81";
    hosts.chart = "chart.test:82";
    hosts.image = "img.test:83";
    return hosts;
}

// Every line, the last and the empty ones included, gets "\r\n", so a list ending in "" gives a
// text that ends in a blank CRLF line.
std::string JoinCrlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace

TEST(SiteRules, BuiltInRulesTextByteForByte) {
    // The pattern is built from raw strings with the image host spliced in; the same string must
    // appear as the Ex value of [SearchEx] and be what SearchRowPattern returns.
    const std::string searchRow =
        R"~(<a href="([^"]+?)" target="_blank" title="[^"]*\s+(http://[^"]+[a-z0-9])\s+[^>]*>(.*)</a>)~"
        R"~(.*re=si">(.*)</a>)~"
        R"~(.*<td>(.*)</td>.*<td>.*</td>.*<td>.*</td>.*<td>.*</td>)~"
        R"~(.*<td>([0-9\.]+ [A-Z]|未知)</td>\s*<td[^>]*>([^<>]+)</td>\s+<td[^>]*><img[^>]*src="http://)~"
        "img.test:83"
        R"~(/img/mp3/d([0-9]+)\.gif"[^>]*></td>)~";
    std::vector<std::string> lines = {
        "[SearchEx]",
        "Ex=" + searchRow,
        "",
        "[DownloadUrl]",
        R"~(歌曲名：<a href="([^"]+?)" target="_blank">)~",
        "",
        "[Search]",
        R"~(<a href="([^"]+?)" target="_blank" title="请点击左键！来源网址+?)~",
        "",
        "[Parser0]",
        R"~(regexp=<a href="([^"]+&ct=134217728&[^"]+)" target=_blank>([^<>]+)</a>[^<>]*\(([^\)]+)\)[^<>]*</td>)~",
        "x_song=2",
        "x_singer=3",
        "x_page=1",
        "",
        "[Parser1]",
        R"~(regexp=<a href="([^"]+&ct=134217728&[^"]+)" target=_blank>([^<>]+)</a>)~",
        "x_song=2",
        "x_singer=-1",
        "x_page=1",
        "",
        "[NoSingerParser]",
        R"~(regexp=<a href="([^"]+&ct=134217728&[^"]+)" target=_blank></td>)~",
        "",
    };
    // Each row is the chart title, its path on the chart host and the parser section it uses; its
    // index in this list becomes the N of its [TopN] section.
    const std::vector<std::vector<std::string>> charts = {
        {"歌曲TOP500", "/topso/mp3topsong.html#top2", "Parser0"},
        {"新歌TOP100", "/list/newhits.html#top1", "Parser0"},
        {"校园歌曲", "/xiaoyuan/mp3topsong.html#top13", "Parser1"},
        {"民歌精选", "/minge/mp3topsong.html", "Parser1"},
        {"经典老歌", "/list/oldsong.html#top6", "Parser0"},
        {"电影金曲", "/list/movies.html#top4", "Parser0"},
        {"相声小品", "/list/xiangsheng.html#top17", "Parser1"},
        {"热门DJ", "/list/dj.html#top10", "Parser1"},
        {"摇滚音乐", "/list/yaogun.html#top21", "Parser1"},
        {"热门Flash", "/list/flash.html#top11", "Parser1"},
    };
    for (size_t n = 0; n < charts.size(); ++n) {
        // A blank line goes before each Top section but the first, since the parser sections above
        // already end in one; the text ends right after the last parser= line.
        if (n > 0) lines.push_back("");
        lines.push_back("[Top" + std::to_string(n) + "]");
        lines.push_back("title=" + charts[n][0]);
        lines.push_back("url=http://chart.test:82" + charts[n][1]);
        lines.push_back("parser=" + charts[n][2]);
    }
    const std::string expected = JoinCrlf(lines);
    EXPECT_EQ(BuiltInRulesText(TestHosts()), expected);
    EXPECT_EQ(SearchRowPattern(TestHosts()), searchRow);

    TempFolder folder;
    WriteBuiltInRules(folder.File("SysCon.ini"), TestHosts());
    EXPECT_EQ(TempFolder::Read(folder.File("SysCon.ini")), expected);
    // A target whose folder does not exist must raise, not fail silently.
    EXPECT_THROW(WriteBuiltInRules(folder.File("no/such/folder/SysCon.ini"), TestHosts()), std::exception);

    // Each built-in pattern must compile as given; the search row is also compiled in LazyCaseless
    // mode.
    for (const char* pattern : {kSingerLinkPattern, kNoSingerPattern, kSongPagePattern, kSourceListPattern})
        EXPECT_NO_THROW(RegExpr{pattern}) << pattern;
    EXPECT_NO_THROW(RegExpr(searchRow, RegExpr::Mode::LazyCaseless));
}

// A SysCon.ini planted as a link to another file: the write replaces the link, the file it
// points at keeps its bytes.
TEST(SiteRules, WritingTheRulesOverALinkLeavesItsTargetAlone) {
    TempFolder folder;
    const std::string victim = folder.Write("notes.txt", "the user's own text\n");
    const std::string rules = folder.File("SysCon.ini");
    // SysCon.ini is made a symbolic link to the user's file before the rules are written.
    ASSERT_EQ(::symlink(victim.c_str(), rules.c_str()), 0);

    WriteBuiltInRules(rules, TestHosts());

    EXPECT_EQ(TempFolder::Read(victim), "the user's own text\n");
    // lstat does not follow links, so S_ISREG here shows the link itself was replaced by a regular
    // file.
    struct stat st {};
    ASSERT_EQ(::lstat(rules.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(TempFolder::Read(rules), BuiltInRulesText(TestHosts()));
}

TEST(SiteRules, ReadChartRuleFromTheBuiltInRules) {
    TempFolder folder;
    const std::string path = folder.File("SysCon.ini");
    WriteBuiltInRules(path, TestHosts());

    // Top0 uses Parser0, so its regexp holds the bracketed singer part and its groups are page 1,
    // song 2, singer 3.
    const ChartRule top0 = ReadChartRule(path, 0);
    EXPECT_EQ(top0.url, "http://chart.test:82/topso/mp3topsong.html#top2");
    EXPECT_NE(top0.regexp.find(R"~(\(([^\)]+)\))~"), std::string::npos);
    EXPECT_EQ(top0.xPage, 1);
    EXPECT_EQ(top0.xSong, 2);
    EXPECT_EQ(top0.xSinger, 3);

    // Top9 uses Parser1, whose regexp is exactly the singer-link pattern and whose singer group is
    // -1.
    const ChartRule top9 = ReadChartRule(path, 9);
    EXPECT_EQ(top9.url, "http://chart.test:82/list/flash.html#top11");
    EXPECT_EQ(top9.regexp, kSingerLinkPattern);
    EXPECT_EQ(top9.xSinger, -1);
}

TEST(SiteRules, ReadChartRuleFallbacks) {
    TempFolder folder;
    const std::string path =
        folder.Write("SysCon.ini",
                     "[Top0]\r\nurl=http://a/0\r\n"             // no parser: parser0, found without regard to case
                     "[Top1]\r\nurl=http://a/1\r\nparser=\r\n"  // empty parser: no section, no rows
                     "[Top2]\r\nparser=Missing\r\n"             // names a missing section
                     "[Top3]\r\nurl=http://a/3\r\nparser=Odd\r\n"
                     "[PARSER0]\r\nregexp=(a)(b)(c)\r\nx_page=4\r\nx_song=5\r\nx_singer=6\r\n"
                     "[Odd]\r\nregexp=(x)\r\nx_page=\r\nx_song=two\r\n");

    // Top0 has no parser key, so Parser0 is used and found as [PARSER0], whose 4, 5 and 6 replace
    // the defaults.
    const ChartRule top0 = ReadChartRule(path, 0);
    EXPECT_EQ(top0.url, "http://a/0");
    EXPECT_EQ(top0.regexp, "(a)(b)(c)");
    EXPECT_EQ(top0.xPage, 4);
    EXPECT_EQ(top0.xSong, 5);
    EXPECT_EQ(top0.xSinger, 6);

    const ChartRule top1 = ReadChartRule(path, 1);
    EXPECT_EQ(top1.url, "http://a/1");
    EXPECT_EQ(top1.regexp, "");

    // Top2 has no url and names a section that is not there, so both fields come back empty.
    const ChartRule top2 = ReadChartRule(path, 2);
    EXPECT_EQ(top2.url, "");
    EXPECT_EQ(top2.regexp, "");

    // x_singer is missing from [Odd] altogether and still gets its default, while the regexp is
    // read from the section as usual.
    const ChartRule top3 = ReadChartRule(path, 3);  // empty and non-numeric groups fall back
    EXPECT_EQ(top3.regexp, "(x)");
    EXPECT_EQ(top3.xPage, 1);
    EXPECT_EQ(top3.xSong, 2);
    EXPECT_EQ(top3.xSinger, 3);

    // A file that does not exist gives empty fields, not an error.
    const ChartRule missingFile = ReadChartRule(folder.File("none.ini"), 0);
    EXPECT_EQ(missingFile.url, "");
    EXPECT_EQ(missingFile.regexp, "");
}

TEST(SiteRules, AddressForms) {
    const ServiceHosts hosts = TestHosts();
    // The keyword goes as GBK bytes, every byte outside the unreserved ASCII set percent-encoded,
    // so reserved characters can neither end the word nor change the query.
    const std::pair<const char*, const char*> keywords[] = {
        {"  love  song \t", "love%20%20song"},
        {"刘德华", "%C1%F5%B5%C2%BB%AA"},
        {"C# lang", "C%23%20lang"},
        {"Tom & Jerry", "Tom%20%26%20Jerry"},
        {"a+b", "a%2Bb"},
        {"100%=/?", "100%25%3D%2F%3F"},
        {"a-b.c_d~e", "a-b.c_d~e"},
    };
    // Blanks and tabs at both ends are trimmed, but the double space inside is kept as %20%20; the
    // third argument is appended unchanged as the last query part.
    for (const auto& [keyword, encoded] : keywords)
        EXPECT_EQ(
            SearchPageUrl(hosts, keyword, "lm=2"),
            std::string("http://search.test:81/m?f=ms&tn=vorlomp3&ct=134217728&lf=&rn=&word=") + encoded + "&lm=2")
            << keyword;
    // SourceListUrl puts f=ms& after each m? and appends the type's filter, lm=2 for stWma and
    // lm=6 for stFlash; the second case shows that an m? inside a query value is changed too.
    EXPECT_EQ(SourceListUrl("http://s/m?tn=vorlomp3&ct=134217728&word=a", stWma),
              "http://s/m?f=ms&tn=vorlomp3&ct=134217728&word=a&lm=2");
    EXPECT_EQ(SourceListUrl("http://s/m?tn=a&x=m?tn=b", stFlash), "http://s/m?f=ms&tn=a&x=m?f=ms&tn=b&lm=6");
    // Unlike the search page, the lyrics address carries the keyword as given, with no GBK
    // conversion or percent-encoding.
    EXPECT_EQ(LyricsSearchUrl(hosts, "月亮代表我的心"),
              "http://search.test:81/m?tn=vorlomp3lyric&word=月亮代表我的心&ct=150994944&lm=-1&lf=3");
}

// Items 0 to 3 stand for mp3, wma, rm and flash, each with its own lm filter, and the mapping must
// work in both directions.
TEST(SongTypes, ItemsAndCodesGoThroughTheTable) {
    const SongType codes[] = {stMp3, stWma, stRm, stFlash};
    const char* filters[] = {"lm=0", "lm=2", "lm=1", "lm=6"};
    for (int item = 0; item < 4; ++item) {
        EXPECT_EQ(SongTypeOfItem(item), codes[item]);
        EXPECT_EQ(ItemOfSongType(codes[item]), item);
        EXPECT_EQ(FormatFilterOfItem(item), filters[item]);
    }
    // Item -1 falls back to stMp3 with an empty filter, and a type code outside the table maps
    // back to item -1.
    EXPECT_EQ(SongTypeOfItem(-1), stMp3);
    EXPECT_EQ(FormatFilterOfItem(-1), "");
    EXPECT_EQ(ItemOfSongType(static_cast<SongType>(3)), -1);
}
