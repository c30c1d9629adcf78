/*
 * Writes timed lyrics into an MP3's ID3v2 tag and reads them back. EmbedLyrics first checks the
 * song's head, then lets RewriteSong hand EmbedInCopy a copy to edit. EmbedInCopy removes this
 * program's own USLT and SYLT frames, adds fresh ones and saves. ReadEmbeddedLyrics opens the file
 * read-only, parses only the tag, and uses ChooseTimedLyrics to pick the frame. Frames are
 * recognised as this program's own by kLanguage together with kDescription.
 */
#include "tags/core/EmbeddedLyrics.h"

#include <taglib/id3v2tag.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/tfilestream.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include "tags/core/Mp3File.h"
#include "tags/core/SongFormat.h"
#include "tags/core/SongRewrite.h"

namespace {

using TagLib::ID3v2::SynchronizedLyricsFrame;
using TagLib::ID3v2::UnsynchronizedLyricsFrame;

const TagLib::ByteVector kLanguage("XXX");
const TagLib::String kDescription("vorlo");

template <typename Frame>
bool IsOwnFrame(const TagLib::ID3v2::Frame* frame) {
    // A frame of another type casts to null and is not treated as this program's own.
    const auto* lyrics = dynamic_cast<const Frame*>(frame);
    return lyrics && lyrics->language() == kLanguage && lyrics->description() == kDescription;
}

template <typename Frame>
void RemoveOwnFrames(TagLib::ID3v2::Tag& tag, const char* id) {
    const TagLib::ID3v2::FrameList frames = tag.frameList(id);  // a copy: removing changes the tag's list
    for (TagLib::ID3v2::Frame* frame : frames)
        if (IsOwnFrame<Frame>(frame)) tag.removeFrame(frame, true);
}

template <typename Frame>
Frame* NewOwnFrame() {
    // The raw pointer is handed to the tag by addFrame, which takes ownership of it.
    auto* frame = new Frame(TagLib::String::UTF8);
    frame->setLanguage(kLanguage);
    frame->setDescription(kDescription);
    return frame;
}

SongEdit EmbedInCopy(const std::string& copyPath, const std::vector<TimedLyric>& lines) {
    TagLib::MPEG::File file(copyPath.c_str());
    // A file that does not hold MPEG audio is refused before its tag is touched.
    if (std::string problem = Mp3Problem(file); !problem.empty()) return {false, problem};
    // true creates an empty ID3v2 tag when the song has none.
    TagLib::ID3v2::Tag& tag = *file.ID3v2Tag(true);
    RemoveOwnFrames<UnsynchronizedLyricsFrame>(tag, "USLT");
    RemoveOwnFrames<SynchronizedLyricsFrame>(tag, "SYLT");

    std::string plain;
    SynchronizedLyricsFrame::SynchedTextList timed;
    for (const TimedLyric& line : lines) {
        // Lines {0,"a"} and {1500,"b"} give USLT "a\nb", with no trailing newline, and SYLT
        // entries at 0 and 1500 ms. An empty list still adds both frames, each empty.
        if (!plain.empty()) plain += '\n';
        plain += line.Text;
        timed.append(SynchronizedLyricsFrame::SynchedText(line.Ms, Utf8String(line.Text)));
    }
    UnsynchronizedLyricsFrame* uslt = NewOwnFrame<UnsynchronizedLyricsFrame>();
    uslt->setText(Utf8String(plain));
    tag.addFrame(uslt);
    SynchronizedLyricsFrame* sylt = NewOwnFrame<SynchronizedLyricsFrame>();
    sylt->setTimestampFormat(SynchronizedLyricsFrame::AbsoluteMilliseconds);
    sylt->setType(SynchronizedLyricsFrame::Lyrics);
    sylt->setSynchedText(timed);
    tag.addFrame(sylt);
    if (!SaveId3v2Tag(file)) return {false, "无法保存 ID3 标签"};
    return {true, {}};
}

const SynchronizedLyricsFrame* ChooseTimedLyrics(const TagLib::ID3v2::FrameList& frames) {
    const SynchronizedLyricsFrame* chosen = nullptr;
    for (const TagLib::ID3v2::Frame* frame : frames) {
        const auto* sylt = dynamic_cast<const SynchronizedLyricsFrame*>(frame);
        // Only non-empty lyrics frames timed in absolute milliseconds are candidates.
        if (!sylt || sylt->timestampFormat() != SynchronizedLyricsFrame::AbsoluteMilliseconds ||
            sylt->type() != SynchronizedLyricsFrame::Lyrics || sylt->synchedText().isEmpty())
            continue;
        // This program's own frame wins even when it comes later; otherwise the first candidate is
        // kept.
        if (IsOwnFrame<SynchronizedLyricsFrame>(sylt)) return sylt;
        if (!chosen) chosen = sylt;
    }
    return chosen;
}

}  // namespace

std::string EmbedLyrics(const std::string& path, const std::vector<TimedLyric>& lines) {
    if (std::string problem = CheckSongHead(path, SongFormat::Mp3); !problem.empty()) return problem;
    return RewriteSong(path, [&](const std::string& copyPath) { return EmbedInCopy(copyPath, lines); });
}

std::optional<std::vector<TimedLyric>> ReadEmbeddedLyrics(const std::string& path) {
    if (!CheckSongHead(path, SongFormat::Mp3).empty()) return std::nullopt;
    // true opens the stream read-only, so reading never changes the song.
    TagLib::FileStream stream(path.c_str(), true);
    if (!stream.isOpen()) return std::nullopt;
    // false skips reading the audio properties; only the tag is parsed.
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file.isValid() || !file.hasID3v2Tag()) return std::nullopt;
    const SynchronizedLyricsFrame* sylt = ChooseTimedLyrics(file.ID3v2Tag()->frameList("SYLT"));
    if (!sylt) return std::nullopt;
    std::vector<TimedLyric> lines;
    // Each entry's text is converted to UTF-8.
    for (const auto& line : sylt->synchedText()) lines.push_back({line.time, line.text.to8Bit(true)});
    return lines;
}
