/*
 * Holds the ten chart pages' paths, titles and row shapes, and maps a request path back to its
 * chart index.
 */
#include "Charts.h"

const ChartInfo kCharts[10] = {
    {"/topso/mp3topsong.html", "歌曲TOP500", true},   {"/list/newhits.html", "新歌TOP100", true},
    {"/xiaoyuan/mp3topsong.html", "校园歌曲", false}, {"/minge/mp3topsong.html", "民歌精选", false},
    {"/list/oldsong.html", "经典老歌", true},         {"/list/movies.html", "电影金曲", true},
    {"/list/xiangsheng.html", "相声小品", false},     {"/list/dj.html", "热门DJ", false},
    {"/list/yaogun.html", "摇滚音乐", false},         {"/list/flash.html", "热门Flash", false},
};

// Compares whole strings, so a path with a trailing slash or any other difference gives -1.
int ChartOfPath(const std::string& path) {
    for (int i = 0; i < 10; ++i)
        if (path == kCharts[i].path) return i;
    return -1;
}
