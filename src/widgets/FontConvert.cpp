/*
 * Converts the stored font record and colour value to their Qt forms and back. A colour packs red,
 * green and blue into its low three bytes. A set high byte marks a system colour, which ToQColor
 * resolves to white or black.
 */
#include "widgets/FontConvert.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr uint32_t kSpecialColorMask = 0xFF000000u;  // system colours, clNone, clDefault

TColor NamedColor(const char* name) {
    TColor c = 0;
    IdentToColor(name, c);
    return c;
}

}  // namespace

QFont ToQFont(const TFontRecord& font) {
    QFont q;
    q.setFamilies({QString::fromStdString(font.Name)});
    // A size of 0 sets neither, so QFont keeps its default size.
    if (font.Size > 0)
        q.setPointSize(font.Size);
    else if (font.Size < 0)
        q.setPixelSize(-font.Size);  // a negative size is a character height in pixels
    q.setBold(font.Style & fsBold);
    q.setItalic(font.Style & fsItalic);
    q.setUnderline(font.Style & fsUnderline);
    q.setStrikeOut(font.Style & fsStrikeOut);
    if (font.Pitch == TFontPitch::fpFixed) {
        q.setFixedPitch(true);
        q.setStyleHint(QFont::TypeWriter);
    }
    return q;
}

QColor ToQColor(TColor color) {
    const uint32_t bits = static_cast<uint32_t>(color);
    if (bits & kSpecialColorMask) {
        // Resolved once, on the first special colour seen.
        static const TColor window = NamedColor("clWindow");
        return color == window ? QColor(Qt::white) : QColor(Qt::black);
    }
    // For example, 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
    return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);
}

TColor FromQColor(const QColor& color) {
    QColor rgb = color.toRgb();
    // Alpha is dropped and the high byte stays 0, so the result is never read back as a system
    // colour.
    return static_cast<TColor>(uint32_t(rgb.red()) | uint32_t(rgb.green()) << 8 | uint32_t(rgb.blue()) << 16);
}

void ApplyQFont(const QFont& qfont, TFontRecord& font) {
    font.Name = qfont.family().toStdString();
    // Pixels become points at 96 per inch: 16 px gives lround(12.0), which is 12 pt. When neither
    // size is positive, font.Size keeps its old value.
    if (qfont.pointSize() > 0)
        font.Size = qfont.pointSize();
    else if (qfont.pixelSize() > 0)
        font.Size = static_cast<int>(std::lround(qfont.pixelSize() * 72.0 / 96.0));
    unsigned style = 0;
    if (qfont.bold()) style |= fsBold;
    if (qfont.italic()) style |= fsItalic;
    if (qfont.underline()) style |= fsUnderline;
    if (qfont.strikeOut()) style |= fsStrikeOut;
    font.Style = style;
    font.Pitch = qfont.fixedPitch() ? TFontPitch::fpFixed : TFontPitch::fpDefault;
}
