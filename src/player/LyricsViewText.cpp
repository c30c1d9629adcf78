#include "player/LyricsViewText.h"

#include <QFontMetrics>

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
        const QString q = QString::fromStdString(text);
        e.text = QStaticText(q);
        e.text.setTextFormat(Qt::PlainText);
        e.text.setPerformanceHint(QStaticText::AggressiveCaching);
        e.text.prepare(QTransform(), s.font);
        e.width = QFontMetrics(s.font).horizontalAdvance(q);
    }
    width = e.width;
    return e.text;
}
