#include "player/LyricsViewText.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

// Far wider than any box. Laying out a line of megabytes would hold up the window each time the
// line moves to another slot, so only its start is shown (it is centred and cut by the box anyway).
constexpr size_t kMaxShownBytes = 4096;

QString ShownText(const std::string& text) {
    size_t end = std::min(text.size(), kMaxShownBytes);
    while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(end));
}

}  // namespace

void TLyricsTextCache::UseDocument(uint64_t revision, int lineCount) {
    if (revision == revision_ && lineCount == lineCount_) return;
    revision_ = revision;
    lineCount_ = lineCount;
    for (Slot& s : slots_) s.entries.assign(static_cast<size_t>(lineCount), Entry{});
}

void TLyricsTextCache::UseFont(TLyricsSlot slot, const QFont& font) {
    Slot& s = slots_[slot];
    if (s.set && s.font == font) return;
    s.font = font;
    s.set = true;
    s.height = QFontMetrics(font).height();
    s.entries.assign(static_cast<size_t>(lineCount_), Entry{});
}

const QStaticText& TLyricsTextCache::Line(TLyricsSlot slot, int index, const std::string& text, int& width) {
    Slot& s = slots_[slot];
    Entry& e = s.entries[static_cast<size_t>(index)];
    if (e.width < 0) {
        const QString q = ShownText(text);
        e.text = QStaticText(q);
        e.text.setTextFormat(Qt::PlainText);
        e.text.setPerformanceHint(QStaticText::AggressiveCaching);
        e.text.prepare(QTransform(), s.font);
        e.width = QFontMetrics(s.font).horizontalAdvance(q);
    }
    width = e.width;
    return e.text;
}
