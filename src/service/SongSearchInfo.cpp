/*
 * Maps positions of the rg_type form items to song type codes and to the search filter. The codes
 * are not the positions: WMA is item 1 but code 2.
 */
#include "service/SongSearchInfo.h"

#include <array>

namespace {
// rg_type items in their order on the form: MP3, WMA, RM, Flash.
constexpr std::array<SongType, 4> kItemTypes = {stMp3, stWma, stRm, stFlash};
}  // namespace

// The returned pointer shares the new row with the list, so the caller fills it in place.
TSongRow TSongSInfo::Add() {
    rows_.push_back(std::make_shared<TSongSearchInfo>());
    return rows_.back();
}

SongType SongTypeOfItem(int itemIndex) {
    // Indexes outside 0 to 3 fall back to MP3.
    if (itemIndex < 0 || itemIndex >= static_cast<int>(kItemTypes.size())) return stMp3;
    return kItemTypes[static_cast<size_t>(itemIndex)];
}

int ItemOfSongType(SongType type) {
    for (size_t i = 0; i < kItemTypes.size(); ++i)
        if (kItemTypes[i] == type) return static_cast<int>(i);
    return -1;
}

std::string FormatFilterOfItem(int itemIndex) {
    if (itemIndex < 0 || itemIndex >= static_cast<int>(kItemTypes.size())) return {};
    // For example, item 1 gives stWma and so "lm=2".
    return "lm=" + std::to_string(static_cast<int>(kItemTypes[static_cast<size_t>(itemIndex)]));
}
