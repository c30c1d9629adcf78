#pragma once
// The pieces of LRC text: lines, time tags, header tags, the order of records.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/core/Lrc.h"

namespace LrcReader {

// Lines end with CR, LF or CR LF. The line that starts at `pos` (without its break), with `pos`
// moved past the break; nullopt once `pos` is at the end.
std::optional<std::string_view> NextLine(std::string_view text, size_t& pos);
std::vector<std::string> SplitLines(std::string_view text);
// A time tag "[m:s]", "[mm:ss]", "[mm:ss.f]", "[mm:ss.ff]", "[mm:ss.fff]" (more fraction digits
// are finer than a millisecond and dropped; seconds 60-99 count as they stand).
struct TimeTag {
    size_t end = 0;  // just after its "]"
    int32_t ms = 0;
};

// The time tag that starts exactly at `pos`, or nullopt.
std::optional<TimeTag> LeadingTag(std::string_view line, size_t pos);

// The value of the first "[name:value]" in `text`, the name matched without regard to ASCII case
// (value up to the next "]", each line break in it written as CR LF).
std::optional<std::string> HeaderTag(std::string_view text, std::string_view name);
// A decimal number (the offset tag, a typed amount): leading blanks, an optional sign, digits, nothing else, within 32
// bits.
std::optional<int32_t> ParseInt32(std::string_view text);

// In-place quicksort by time. Not stable: records of equal time end up in the order this
// particular partitioning leaves them (two alone are swapped), which the display draws as is.
void SortByTime(std::vector<TLrcLine>& lines);

}  // namespace LrcReader
