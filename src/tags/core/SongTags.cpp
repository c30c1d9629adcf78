/*
 * Adds a song's missing title, artist and album through TagLib, and reads them back.
 * AddMissingSongTags has CheckSongHead vet the file, then runs TagSong on the song itself with
 * saving off, as a dry run. Only when that run finds something missing does RewriteSong copy the
 * song, and TagSong runs again on the copy with saving on. TagMp3 and TagWma hold the rules for
 * each format. ReadSongTags takes its format from the file name.
 */
#include "tags/core/SongTags.h"

#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>

#include "tags/core/Mp3File.h"
#include "tags/core/SongRewrite.h"

namespace {

// A frame is added only when there is a value and the tag has no frame with that ID yet, even an
// empty one; returns true when a frame was added.
bool AddTextFrame(TagLib::ID3v2::Tag& tag, const char* id, const std::string& value) {
    if (value.empty() || !tag.frameList(id).isEmpty()) return false;
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    frame->setText(Utf8String(value));
    tag.addFrame(frame);  // the tag owns it
    return true;
}

SongEdit TagMp3(TagLib::MPEG::File& file, const SongTagValues& values, bool save) {
    if (std::string problem = Mp3Problem(file); !problem.empty()) return {false, problem};
    TagLib::ID3v2::Tag& tag = *file.ID3v2Tag(true);
    bool changed = AddTextFrame(tag, "TIT2", values.Title);
    // The call comes before `|| changed` so every frame is tried; written the other way round, an
    // added title would skip the artist and album. For example, a missing title with artist and
    // album present sets changed to true from TIT2 alone.
    changed = AddTextFrame(tag, "TPE1", values.Artist) || changed;
    changed = AddTextFrame(tag, "TALB", values.Album) || changed;
    if (changed && save && !SaveId3v2Tag(file)) return {false, "无法保存 ID3 标签"};
    return {changed, {}};
}

SongEdit TagWma(TagLib::ASF::File& file, const SongTagValues& values, bool save) {
    if (!file.isValid() || !file.tag()) return {false, "不是有效的 WMA 文件"};
    TagLib::ASF::Tag& tag = *file.tag();
    bool changed = false;
    if (!values.Title.empty() && tag.title().isEmpty()) {
        tag.setTitle(Utf8String(values.Title));
        changed = true;
    }
    if (!values.Artist.empty() && tag.artist().isEmpty()) {
        tag.setArtist(Utf8String(values.Artist));
        changed = true;
    }
    // The album check goes by whether the attribute exists, not by its text, so an empty
    // WM/AlbumTitle counts as present; title and artist go by emptiness.
    if (!values.Album.empty() && !tag.contains("WM/AlbumTitle")) {
        tag.setAttribute("WM/AlbumTitle", TagLib::ASF::Attribute(Utf8String(values.Album)));
        changed = true;
    }
    if (changed && save && !file.save()) return {false, "无法保存 WMA 标签"};
    return {changed, {}};
}

// Adds what is missing to the tags TagLib read; saves them only when `save` (the file is then
// opened for writing). Whether anything was missing, or the reason it could not be done.
SongEdit TagSong(const std::string& path, SongFormat format, const SongTagValues& values, bool save) {
    TagLib::FileStream stream(path.c_str(), !save);
    // The dry run opens the song read-only. A writable open that ends up read-only is refused
    // before parsing, since the save could not write.
    if (!stream.isOpen() || (save && stream.readOnly())) return {false, "无法打开歌曲文件"};
    if (format == SongFormat::Mp3) {
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance());
        return TagMp3(file, values, save);
    }
    TagLib::ASF::File file(&stream, false);
    return TagWma(file, values, save);
}

}  // namespace

std::string AddMissingSongTags(const std::string& path, SongFormat format, const SongTagValues& values) {
    if (std::string problem = CheckSongHead(path, format); !problem.empty()) return problem;
    // A song that has every tag already is not copied at all.
    const SongEdit needed = TagSong(path, format, values, false);
    // Returns here with the dry run's error, or with empty text and the song untouched when
    // nothing is missing.
    if (!needed.error.empty() || !needed.changed) return needed.error;
    return RewriteSong(path, [&](const std::string& copyPath) { return TagSong(copyPath, format, values, true); });
}

namespace {

template <class File>
std::optional<SongTagValues> TagsOfFile(const std::string& path) {
    File file(path.c_str(), false);
    const TagLib::Tag* tag = file.isValid() ? file.tag() : nullptr;
    if (!tag) return std::nullopt;
    return SongTagValues{tag->title().to8Bit(true), tag->artist().to8Bit(true), tag->album().to8Bit(true)};
}

}  // namespace

std::optional<SongTagValues> ReadSongTags(const std::string& path) {
    const std::optional<SongFormat> format = SongFormatOfName(path);
    if (!format || !CheckSongHead(path, *format).empty()) return std::nullopt;
    return *format == SongFormat::Mp3 ? TagsOfFile<TagLib::MPEG::File>(path) : TagsOfFile<TagLib::ASF::File>(path);
}
