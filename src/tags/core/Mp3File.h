#pragma once
// What the MP3 writers share: TagLib's view of a song, whether it really holds MPEG audio (a page
// saved under a song's name does not), and saving its ID3v2 tag in the version it was read in, so
// the frames it held stay as they were and the song's other tags are not touched.
#include <taglib/mpegfile.h>
#include <taglib/tstring.h>

#include <string>

TagLib::String Utf8String(const std::string& text);

// Empty when the file holds MPEG audio frames, else the reason.
std::string Mp3Problem(TagLib::MPEG::File& file);

bool SaveId3v2Tag(TagLib::MPEG::File& file);
