#pragma once
// The lyrics document and the timed lyrics a song carries in its tag, each made from the other.
// Tags have no offset: a line is stored at the time it is shown. A line of time tags only is an
// empty line in the tag.
#include <string>
#include <vector>

#include "player/core/Lrc.h"
#include "tags/core/EmbeddedLyrics.h"

std::vector<TimedLyric> TimedLyricsOf(const TLrc& lrc);

// LRC text with one "[mm:ss.fff]text" line per lyric, for TLrc::LoadFromBytes.
std::string LrcTextOf(const std::vector<TimedLyric>& lyrics);
