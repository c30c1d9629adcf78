/*
 * Converts a font record to and from the text "name,size,styles,pitch,colour,charset". FontToText
 * always writes all six fields. TextToFont splits on commas or semicolons, trims each field and
 * updates the record one field at a time, keeping the old value wherever a field does not parse.
 * The colour field is the exception: it throws, and the fields before it stay applied.
 */
#include "app/FontText.h"

#include <vector>

#include "app/StrConvert.h"

namespace {

// Letters come in the fixed order B, I, U, S, e.g. bold and underline give "BU".
std::string StyleLetters(unsigned style) {
    std::string letters;
    if (style & fsBold) letters += 'B';
    if (style & fsItalic) letters += 'I';
    if (style & fsUnderline) letters += 'U';
    if (style & fsStrikeOut) letters += 'S';
    return letters;
}

// Case is ignored and other characters are skipped, so an empty field, or "x", gives no style.
unsigned StyleOfLetters(const std::string& field) {
    unsigned style = 0;
    for (char c : field) {
        switch (c) {
            case 'B':
            case 'b':
                style |= fsBold;
                break;
            case 'I':
            case 'i':
                style |= fsItalic;
                break;
            case 'U':
            case 'u':
                style |= fsUnderline;
                break;
            case 'S':
            case 's':
                style |= fsStrikeOut;
                break;
            default:
                break;
        }
    }
    return style;
}

// Every byte up to the space is trimmed, control characters included.
std::string TrimmedField(const std::string& text, size_t begin, size_t end) {
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return text.substr(begin, end - begin);
}

// A separator at the very end gives no further field; two in a row give an empty one.
std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t sep = text.find_first_of(",;", pos);
        size_t end = sep == std::string::npos ? text.size() : sep;
        fields.push_back(TrimmedField(text, pos, end));
        pos = end + 1;
    }
    return fields;
}

}  // namespace

std::string FontToText(const TFontRecord& font) {
    return font.Name + "," + std::to_string(font.Size) + "," + StyleLetters(font.Style) + "," +
           std::to_string(static_cast<int>(font.Pitch)) + "," + ColorToString(font.Color) + "," +
           CharsetToString(font.Charset);
}

void TextToFont(const std::string& text, TFontRecord& font) {
    std::vector<std::string> fields = SplitFields(text);
    // Fields past the sixth are ignored.
    if (fields.size() > 6) fields.resize(6);
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string& f = fields[i];
        int number = 0;
        switch (i) {
            case 0:
                // An empty name keeps the old one, while an empty style field below clears the
                // style.
                if (!f.empty()) font.Name = f;
                break;
            case 1:
                if (TryStrToInt(f, number)) font.Size = number;
                break;
            case 2:
                font.Style = StyleOfLetters(f);
                break;
            case 3:
                // A pitch outside 0 to 2, or one that is not a number, keeps the old pitch.
                if (TryStrToInt(f, number) && number >= 0 && number <= 2) font.Pitch = static_cast<TFontPitch>(number);
                break;
            case 4: {
                TColor color = 0;
                // The charset field after this one is not read when the colour fails.
                if (!IdentToColor(f, color)) throw EConvertError("'" + f + "' is not a valid integer value");
                font.Color = color;
                break;
            }
            case 5:
                // Takes a charset identifier first, then a plain number; if neither works the old
                // charset stays.
                if (IdentToCharset(f, number) || TryStrToInt(f, number)) font.Charset = number;
                break;
        }
    }
}
