// An LRC file of any bytes: the document loads, stays ordered by time, shifts, and writes itself out.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "player/core/Lrc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TLrc lrc;
    lrc.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto& lines = lrc.Lines();
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i - 1].Time > lines[i].Time) std::abort();  // the display walks the records in order
    for (int i = 0; i < lrc.LineCount(); ++i) (void)lrc.ShownAt(i);
    lrc.Delay(1500);
    lrc.Advance(700);
    TLrc reread;
    reread.LoadFromBytes(lrc.ToText());
    return 0;
}
