#pragma once
// One song of a search or chart list, also the record a job works on. Rows are held by shared
// ownership so a job's row outlives a refill of the list it came from.
#include <memory>
#include <string>
#include <vector>

enum SongType : int { stMp3 = 0, stRm = 1, stWma = 2, stFlash = 6 };

struct TSongSearchInfo {
    std::string Title;
    std::string Singer;
    std::string SearchUrl;
    int32_t FileSize = 0;
    std::vector<std::string> Addresses;
    std::vector<std::string> Log;
    int32_t Type = stMp3;
    std::string LocalPath;
    std::string SizeText;
    std::string TypeText;
    std::string SpeedText;
    std::string Album;
};

using TSongRow = std::shared_ptr<TSongSearchInfo>;

// Ordered rows addressed by position from 0; grows at its end.
class TSongSInfo {
public:
    int Count() const { return static_cast<int>(rows_.size()); }
    const TSongRow& operator[](int i) const { return rows_[static_cast<size_t>(i)]; }
    TSongRow Add();  // appends an empty row and returns it
    void Add(TSongRow row) { rows_.push_back(std::move(row)); }
    void Clear() { rows_.clear(); }
    auto begin() const { return rows_.begin(); }
    auto end() const { return rows_.end(); }

private:
    std::vector<TSongRow> rows_;
};

// rg_type item position <-> SongType: MP3, WMA, RM, Flash.
SongType SongTypeOfItem(int itemIndex);  // -1 and unknown give stMp3
int ItemOfSongType(SongType type);       // -1 for a code without an item
// "lm=0" style filter of an rg_type item; empty for no item.
std::string FormatFilterOfItem(int itemIndex);
