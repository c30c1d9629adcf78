/*
 * Converts between the TLrc document and a flat list of TimedLyric records. TimedLyricsOf gives
 * each record its shown time, offset applied, and empty text in place of the placeholder.
 * LrcTextOf writes records back as bare time-tagged lines with no header.
 */
#include "player/core/LrcTimedLyrics.h"

#include <algorithm>
#include <climits>

std::vector<TimedLyric> TimedLyricsOf(const TLrc& lrc) {
    std::vector<TimedLyric> lyrics;
    lyrics.reserve(lrc.Lines().size());
    for (int i = 0; i < lrc.LineCount(); ++i) {
        const std::string& text = lrc.Lines()[static_cast<size_t>(i)].Text;
        // A line due before the song starts, for example time 500 with offset 1000, gets 0.
        lyrics.push_back({static_cast<uint32_t>(std::clamp<int64_t>(lrc.ShownAt(i), 0, UINT32_MAX)),
                          text == kLrcPlaceholder ? std::string() : text});
    }
    return lyrics;
}

std::string LrcTextOf(const std::vector<TimedLyric>& lyrics) {
    std::string text;
    for (const TimedLyric& lyric : lyrics) {
        // A line break inside a lyric would start a line of its own without a time.
        std::string line = lyric.Text;
        std::replace(line.begin(), line.end(), '\n', ' ');
        std::replace(line.begin(), line.end(), '\r', ' ');
        // Times above INT32_MAX are capped, so FormatLrcTime always gets a non-negative value.
        text += "[" + FormatLrcTime(static_cast<int32_t>(std::min<uint32_t>(lyric.Ms, INT32_MAX))) + "]" + line + "\n";
    }
    return text;
}
