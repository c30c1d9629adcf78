#pragma once
// The chart cache: one INI file per chart, "Cache/Top<n>.ini" below the program's folder.
// Section "List" names the songs (one key per trimmed title, empty value); one section per title
// holds "Singer" and "SUrl".
#include <array>
#include <string>
#include "platform/DateTime.h"
#include "service/SongSearchInfo.h"

constexpr int kChartCount = 10;
using TChartLists = std::array<TSongSInfo, kChartCount>;

std::string ChartCacheFolder();         // AppDir + "Cache/"
std::string ChartCachePath(int chart);  // AppDir + "Cache/Top<n>.ini"

// A list with fewer than two rows has no data (a parsed list ends with one empty row).
inline bool ChartHasData(const TSongSInfo& list) {
    return list.Count() >= 2;
}

// Fresh: whole days since lastTime, rounded toward zero, not more than updateDays.
bool CacheIsFresh(TDateTime lastTime, int updateDays, TDateTime now);

// Replaces the list by the songs of the file, in file order. A missing file leaves it unchanged.
void LoadChartCache(const std::string& path, TSongSInfo& list);

// The title as it stands in the file: line breaks become blanks (a key or a section name is one
// line), trimmed, and a leading "[" or ";" becomes its full-width form so the key line reads as a
// key. Empty means the song cannot be stored.
std::string CacheTitle(const std::string& title);

// Replaces the file whole by the songs of the list, all rows but the last (a parsed list's trailing
// empty row). Throws IniWriteError when it cannot be written.
void SaveChartCache(const std::string& path, const TSongSInfo& list);

// Which charts a refresh fetched anew.
using TChartFlags = std::array<bool, kChartCount>;

// The save of the start-up refresh: every chart it fetched with data, each file replaced whole; the
// files of the other charts stay as they are. Returns the number of files written, -1 when the
// cache folder cannot be created.
int SaveChartCaches(const TChartLists& charts, const TChartFlags& fetched);
