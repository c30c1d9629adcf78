#pragma once
// The ten chart pages, at the paths the program's built-in site rules name.
#include <string>

struct ChartInfo {
    const char* path;
    const char* title;
    bool singerCell;  // rows carry a "(singer link)" cell after the song link (the Parser0 charts)
};
extern const ChartInfo kCharts[10];
int ChartOfPath(const std::string& path);  // -1 when the path is no chart page
