#pragma once
// Songs for the tag tests: MPEG audio frames made in memory (no encoder needed), ID3v2 tags put
// on them with TagLib itself, frames read back, and the names in a folder (no copy may stay).
#include <taglib/id3v1tag.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tagtest {

// Silent MPEG-1 Layer III frames, 128 kbit/s at 44.1 kHz (417 bytes each).
inline std::string SilentMp3(int frames = 50) {
    std::string frame(417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x44';
    std::string song;
    for (int i = 0; i < frames; ++i) song += frame;
    return song;
}

// Lets `fill` put frames into the song's ID3v2 tag and saves it in `version` (3 or 4).
inline void PutId3v2(const std::string& path, const std::function<void(TagLib::ID3v2::Tag&)>& fill, int version = 4,
                     bool withId3v1 = false) {
    TagLib::MPEG::File file(path.c_str());
    fill(*file.ID3v2Tag(true));
    if (withId3v1) file.ID3v1Tag(true)->setComment("v1 comment");
    file.save(TagLib::MPEG::File::ID3v2 | (withId3v1 ? TagLib::MPEG::File::ID3v1 : 0), TagLib::File::StripNone,
              version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4);
}

inline TagLib::ID3v2::Frame* TextFrame(const char* id, const std::string& text) {
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    frame->setText(TagLib::String(text, TagLib::String::UTF8));
    return frame;
}

// The texts of every frame with this id, in the order of the tag.
inline std::vector<std::string> FrameTexts(const std::string& path, const char* id) {
    TagLib::MPEG::File file(path.c_str());
    std::vector<std::string> texts;
    if (!file.hasID3v2Tag()) return texts;
    for (const TagLib::ID3v2::Frame* frame : file.ID3v2Tag()->frameList(id))
        texts.push_back(frame->toString().to8Bit(true));
    return texts;
}

inline std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tagtest
