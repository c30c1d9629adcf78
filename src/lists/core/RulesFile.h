#pragma once
// SysCon.ini, the rules file below the program's folder: the search and the chart loads write it
// when missing (the search always replaces it), read their rule and delete it again, each on its
// own worker. RulesFileUse keeps those steps of one user apart from another's.
#include <mutex>
#include <string>

#include "service/ConfigInfo.h"

inline std::string RulesFilePath() {
    return AppDir() + "SysCon.ini";
}

inline std::mutex& RulesFileMutex() {
    static std::mutex m;
    return m;
}

using RulesFileUse = std::lock_guard<std::mutex>;
