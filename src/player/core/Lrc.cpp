#include "player/core/Lrc.h"

#include <algorithm>
#include <cstdio>

#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"
#include "player/core/LrcReader.h"

namespace {

const size_t kMaxRecordBytes = size_t(16) << 20;

int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

std::string FormatLrcTime(int32_t ms) {
    const int32_t minutes = ms / 60000;
    const int32_t seconds = (ms - minutes * 60000) / 1000;
    const int32_t millis = ms - minutes * 60000 - seconds * 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d.%03d", minutes, seconds, millis);
    return buf;
}

void TLrc::Load(const std::string& fileName) {
    std::string bytes;
    bool missing = false;
    if (!ReadWholeFile(fileName, bytes, &missing, kMaxLrcFileBytes))
        throw TLrcError((missing ? "lyrics file not found: " : "cannot read lyrics file: ") + fileName);
    SourceName_ = fileName;
    LoadFromBytes(bytes);
}

void TLrc::LoadFromBytes(std::string_view bytes) {
    const size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);

    Lines_.clear();
    Head_ = TLrcHead{};
    EndTime_ = 0;
    Text_ = DecodeFileText(bytes);
    ++Revision_;
    Parse();
}

std::vector<std::string> TLrc::RawLines() const {
    return LrcReader::SplitLines(Text_);
}

void TLrc::Parse() {
    // Views into the text: no string per line, so a file of nothing but line breaks costs no more
    // than its own size. The text keeps its case; tag names are matched without regard to it.
    const std::string_view text = Text_;
    // Header tags may stand anywhere, even spread over lines, so they are looked for in the whole text.
    Head_.TagTitle = LrcReader::HeaderTag(text, "ti").value_or("");
    Head_.TagArtist = LrcReader::HeaderTag(text, "ar").value_or("");
    Head_.TagAlbum = LrcReader::HeaderTag(text, "al").value_or("");
    Head_.TagBy = LrcReader::HeaderTag(text, "by").value_or("");
    if (auto offset = LrcReader::HeaderTag(text, "offset"))
        Head_.TagOffset = LrcReader::ParseInt32(*offset).value_or(0);

    // Each time of a line copies the line's text, so a long line of many tags would need memory of
    // the square of its length; the records stop far above anything real lyrics need.
    size_t recordBytes = 0;
    size_t pos = 0;
    std::vector<int32_t> times;
    while (auto next = LrcReader::NextLine(text, pos)) {
        const std::string_view line = *next;
        // Only the time tags at the start of a line, one after another, count: a time inside the
        // lyric or a header value ("see you at [9:30]") is text.
        times.clear();
        size_t textBegin = 0;
        while (auto tag = LrcReader::LeadingTag(line, textBegin)) {
            times.push_back(tag->ms);
            textBegin = tag->end;
        }
        const std::string_view lyric = textBegin < line.size() ? line.substr(textBegin) : kLrcPlaceholder;
        for (const int32_t ms : times) {
            if (recordBytes + lyric.size() + sizeof(TLrcLine) > kMaxRecordBytes) break;
            recordBytes += lyric.size() + sizeof(TLrcLine);
            Lines_.push_back(TLrcLine{std::string(lyric), ms});
        }
    }
    LrcReader::SortByTime(Lines_);
    if (!Lines_.empty()) EndTime_ = ClampToInt32(ShownAt(LineCount() - 1));
}

void TLrc::Delay(uint32_t amount) {
    if (amount < 100) return;
    for (auto& line : Lines_)
        if (int64_t(line.Time) - Head_.TagOffset + amount < EndTime_) line.Time += static_cast<int32_t>(amount);
}

void TLrc::Advance(uint32_t amount) {
    if (amount < 100) return;
    for (auto& line : Lines_)
        if (int64_t(line.Time) > int64_t(amount)) line.Time -= static_cast<int32_t>(amount);
}

std::string TLrc::ToText() const {
    std::string out;
    out.reserve(128 + Lines_.size() * 40);
    out += "[ti:" + Head_.TagTitle + "]\r\n";
    out += "[ar:" + Head_.TagArtist + "]\r\n";
    out += "[al:" + Head_.TagAlbum + "]\r\n";
    out += "[by:" + Head_.TagBy + "]\r\n";
    out += "[offset:" + std::to_string(Head_.TagOffset) + "]\r\n";
    for (const auto& line : Lines_) {
        out += '[';
        out += FormatLrcTime(line.Time);
        out += ']';
        out += line.Text;
        out += "\r\n";
    }
    return out;
}

void TLrc::SaveToFile(const std::string& fileName) const {
    if (!WriteFileAtomically(fileName, ToText())) throw TLrcError("cannot write lyrics file: " + fileName);
}
