#pragma once
// The lyrics document: time-tagged LRC text read into records ordered by time, shifted as a whole
// and written back. Text is UTF-8 inside; files may be UTF-8 (a BOM is skipped) or GBK.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The text of a line of time tags only.
inline constexpr std::string_view kLrcPlaceholder = "------";

struct TLrcLine {
    std::string Text;  // shown while the line is current; kLrcPlaceholder for a line of time tags only
    int32_t Time = 0;  // milliseconds from the start of the song, as written (the offset not added)
};

struct TLrcHead {
    std::string TagTitle, TagArtist, TagAlbum, TagBy;
    int32_t TagOffset = 0;  // milliseconds; a positive offset shows the lyrics earlier
};

// Lyrics files larger than this are not read (real ones are a few kilobytes).
inline constexpr size_t kMaxLrcFileBytes = size_t(2) << 20;

// A lyrics file that cannot be read or written.
class TLrcError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TLrc {
public:
    // Replaces the document by the file's lyrics. Throws TLrcError, before anything changes, when
    // the file cannot be read or holds more than kMaxLrcFileBytes.
    void Load(const std::string& fileName);
    // Replaces the document by the lyrics in these bytes (read up to the first NUL byte).
    void LoadFromBytes(std::string_view bytes);

    // Move every line later / earlier by `amount` ms; amounts below 100 ms change nothing. A line is
    // delayed only while it stays before the end, and advanced only when it stays after the start.
    void Delay(uint32_t amount);
    void Advance(uint32_t amount);

    // The document as LRC text: the five header lines, then one "[mm:ss.fff]text" line per record.
    std::string ToText() const;
    // Writes ToText() as UTF-8, replacing the file whole. Throws TLrcError when it cannot.
    void SaveToFile(const std::string& fileName) const;

    bool IsLoaded() const { return EndTime_ > 0 && !Lines_.empty(); }
    const std::vector<TLrcLine>& Lines() const { return Lines_; }
    int LineCount() const { return static_cast<int>(Lines_.size()); }
    // When line `i` becomes current on the song's clock: its time less the offset.
    int64_t ShownAt(int i) const { return int64_t(Lines_[i].Time) - Head_.TagOffset; }
    // When the last line (after sorting) becomes current; 0 for a document without lines.
    int32_t EndTime() const { return EndTime_; }
    const TLrcHead& Head() const { return Head_; }
    // The text's lines as read, decoded to UTF-8.
    std::vector<std::string> RawLines() const;
    const std::string& SourceName() const { return SourceName_; }
    // Changes with every load, so a display knows its cached texts are stale.
    uint64_t Revision() const { return Revision_; }

private:
    void Parse();

    std::string SourceName_;
    std::string Text_;  // the whole text, decoded; lines are views into it while parsing
    TLrcHead Head_;
    int32_t EndTime_ = 0;
    std::vector<TLrcLine> Lines_;
    uint64_t Revision_ = 0;
};

// "mm:ss.fff", zero-padded (minutes take a third digit from 100 minutes on).
std::string FormatLrcTime(int32_t ms);
