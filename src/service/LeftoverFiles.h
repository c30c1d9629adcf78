#pragma once
// Removing what an earlier run left when it ended mid-write (a crash, a power cut, a kill): the
// hidden part files of song transfers (".vorlo-part-XXXXXX", XXXXXX as mkstemp fills it in) and
// the atomic writer's temporary files (".NAME.tmpPID-N", see platform/AtomicFile.h). Only regular
// files of this user directly in the given folders whose names have one of those forms are removed:
// sub-folders are not entered, symlinks are neither followed nor removed, every other name is kept.
// Part files that jobs kept for this start (`keep`, full paths) stay.
// Call it only while this is the one running copy, before any work starts.
#include <string>
#include <string_view>
#include <vector>

// The name template of a transfer's part file in the save folder (for mkstemp).
inline constexpr std::string_view kPartFileTemplate = ".vorlo-part-XXXXXX";

// Whether a file name (no folder) has the form of a part file.
bool IsPartFileName(std::string_view name);

void RemoveLeftoverFiles(const std::vector<std::string>& folders, const std::vector<std::string>& keep = {});
