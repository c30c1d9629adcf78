#pragma once
// The lyric lines laid out once per font: a frame only measures and lays out a line the first time
// it is drawn in a font, and again only after the font or the document changes.
#include <QFont>
#include <QStaticText>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum TLyricsSlot { UnplayedSlot = 0, PlayingSlot = 1, PlayedSlot = 2 };

class TLyricsTextCache {
public:
    // Forgets every line when the document changed (another load).
    void UseDocument(uint64_t revision, int lineCount);
    // Forgets the slot's lines when its font changed.
    void UseFont(TLyricsSlot slot, const QFont& font);

    int Height(TLyricsSlot slot) const { return slots_[slot].height; }
    // The line laid out in the slot's font, and its width in pixels; of a line longer than any box
    // only the first few kilobytes.
    const QStaticText& Line(TLyricsSlot slot, int index, const std::string& text, int& width);

private:
    struct Entry {
        QStaticText text;
        int width = -1;  // -1: not laid out yet
    };
    struct Slot {
        QFont font;
        bool set = false;
        int height = 0;
        std::vector<Entry> entries;
    };
    std::array<Slot, 3> slots_;
    uint64_t revision_ = UINT64_MAX;
    int lineCount_ = 0;
};
