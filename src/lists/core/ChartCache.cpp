#include "lists/core/ChartCache.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "service/TextTrim.h"
#include "platform/IniFile.h"
#include "service/ConfigInfo.h"

namespace {
constexpr const char* kListSection = "List";
}

std::string ChartCacheFolder() {
    return AppDir() + "Cache/";
}

std::string ChartCachePath(int chart) {
    return ChartCacheFolder() + "Top" + std::to_string(chart) + ".ini";
}

bool CacheIsFresh(TDateTime lastTime, int updateDays, TDateTime now) {
    const double days = std::trunc(now - lastTime);
    if (!std::isfinite(days)) return false;
    return days <= static_cast<double>(updateDays);
}

void LoadChartCache(const std::string& path, TSongSInfo& list) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    const IniDocument doc = IniDocument::Load(path);
    const std::vector<std::string> titles = doc.ReadSectionKeys(kListSection);
    list.Clear();
    for (const std::string& title : titles) {
        TSongRow row = list.Add();
        row->Title = title;
        row->Singer = doc.ReadString(title, "Singer", "");
        row->SearchUrl = doc.ReadString(title, "SUrl", "");
    }
}

std::string CacheTitle(const std::string& title) {
    std::string oneLine = title;
    for (char& c : oneLine)
        if (c == '\r' || c == '\n') c = ' ';
    std::string key = TrimBlanks(oneLine);
    // A key line that starts with "[" would read as a section header and cut the song list short;
    // one that starts with ";" would read as a comment. Their full-width forms read as text.
    if (!key.empty() && key.front() == '[')
        key.replace(0, 1, "［");
    else if (!key.empty() && key.front() == ';')
        key.replace(0, 1, "；");
    return key;
}

void SaveChartCache(const std::string& path, const TSongSInfo& list) {
    IniDocument doc;  // the file is replaced whole: songs that left the chart leave it too
    for (int i = 0; i + 1 < list.Count(); ++i) {
        const TSongSearchInfo& song = *list[i];
        const std::string title = CacheTitle(song.Title);
        if (title.empty()) continue;  // nothing could name it: it would only leave a "=" line behind
        doc.WriteString(kListSection, title, "");
        doc.WriteString(title, "Singer", TrimBlanks(song.Singer));
        doc.WriteString(title, "SUrl", TrimBlanks(song.SearchUrl));
    }
    doc.Save(path);
}

int SaveChartCaches(const TChartLists& charts, const TChartFlags& fetched) {
    int written = 0;
    for (int n = 0; n < kChartCount; ++n) {
        const std::string path = ChartCachePath(n);
        std::error_code ec;
        if (!fetched[static_cast<size_t>(n)] || !ChartHasData(charts[static_cast<size_t>(n)])) continue;
        std::filesystem::create_directories(ChartCacheFolder(), ec);
        if (!std::filesystem::is_directory(ChartCacheFolder(), ec)) return -1;
        try {
            SaveChartCache(path, charts[static_cast<size_t>(n)]);
            ++written;
        } catch (const IniWriteError&) {
            // one unwritable file does not cost the other charts their cache
        }
    }
    return written;
}
