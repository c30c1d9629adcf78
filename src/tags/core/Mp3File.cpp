/*
 * Helpers shared by the MP3 writers: UTF-8 conversion for TagLib, a check that the file holds MPEG
 * audio, and saving only the ID3v2 tag.
 */
#include "tags/core/Mp3File.h"

#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>

TagLib::String Utf8String(const std::string& text) {
    return TagLib::String(text, TagLib::String::UTF8);
}

std::string Mp3Problem(TagLib::MPEG::File& file) {
    const TagLib::AudioProperties* audio = file.audioProperties();
    // Invalid files, files with no audio properties or a sample rate of zero, and files with no
    // first frame are all refused.
    if (!file.isValid() || !audio || audio->sampleRate() <= 0 || file.firstFrameOffset() < 0)
        return "不是有效的 MP3 文件";
    return {};
}

bool SaveId3v2Tag(TagLib::MPEG::File& file) {
    // A tag read as ID3v2.3 stays one: players that know only 2.3 keep reading it.
    const bool hadVersion3 = file.hasID3v2Tag() && file.ID3v2Tag()->header()->majorVersion() == 3;
    // StripNone leaves other tags in place, and DoNotDuplicate writes no ID3v1 copy.
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone,
                     hadVersion3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
}
