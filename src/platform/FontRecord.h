#pragma once
// A font as the settings store it: name, size in points, style set, pitch, colour (00BBGGRR) and
// character set. Converted to QFont/QColor only where it is drawn.
#include <cstdint>
#include <string>

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
enum class TFontPitch { fpDefault, fpVariable, fpFixed };
using TColor = int32_t;

struct TFontRecord {
    std::string Name = "宋体";
    int Size = 9;
    unsigned Style = 0;  // TFontStyle bits
    TFontPitch Pitch = TFontPitch::fpDefault;
    TColor Color = 0;  // clWindowText resolves to black when drawn
    int Charset = 1;   // DEFAULT_CHARSET
};

// Colour names ("clBlue", "clWindowText", ...) and character-set names ("GB2312_CHARSET", ...)
// as the font text form writes them; numbers where no name exists.
std::string ColorToString(TColor c);
bool IdentToColor(const std::string& text, TColor& out);  // names and decimal/$hex numbers
std::string CharsetToString(int charset);
bool IdentToCharset(const std::string& text, int& out);
