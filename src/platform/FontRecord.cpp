/*
 * Maps colour values and character-set numbers to and from the identifiers the font text form
 * writes, through two name/value tables scanned in order. Writing takes the first name whose value
 * matches and falls back to "$" hex for colours or decimal for character sets. Reading matches
 * names without regard to case and otherwise falls back to TextToInt, which character sets reach
 * only for decimal text.
 */
#include "platform/FontRecord.h"

#include "platform/IntText.h"

#include <cstdio>
#include <strings.h>

namespace {

// One identifier and its value; the order of these pairs in a table decides which name is written.
struct NamedValue {
    const char* name;
    int32_t value;
};

// System colours keep their index in the low bits under the high bit: SystemColor(5) is
// 0x80000005, a negative int32_t, so none equals a colour whose top byte is zero.
constexpr int32_t SystemColor(int index) {
    return static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(index));
}

// Where two names share a value, the first one listed is the name a value is written with.
const NamedValue kColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", SystemColor(0)},
    {"clBackground", SystemColor(1)},
    {"clActiveCaption", SystemColor(2)},
    {"clInactiveCaption", SystemColor(3)},
    {"clMenu", SystemColor(4)},
    {"clWindow", SystemColor(5)},
    {"clWindowFrame", SystemColor(6)},
    {"clMenuText", SystemColor(7)},
    {"clWindowText", SystemColor(8)},
    {"clCaptionText", SystemColor(9)},
    {"clActiveBorder", SystemColor(10)},
    {"clInactiveBorder", SystemColor(11)},
    {"clAppWorkSpace", SystemColor(12)},
    {"clHighlight", SystemColor(13)},
    {"clHighlightText", SystemColor(14)},
    {"clBtnFace", SystemColor(15)},
    {"clBtnShadow", SystemColor(16)},
    {"clGrayText", SystemColor(17)},
    {"clBtnText", SystemColor(18)},
    {"clInactiveCaptionText", SystemColor(19)},
    {"clBtnHighlight", SystemColor(20)},
    {"cl3DDkShadow", SystemColor(21)},
    {"cl3DLight", SystemColor(22)},
    {"clInfoText", SystemColor(23)},
    {"clInfoBk", SystemColor(24)},
    {"clHotLight", SystemColor(26)},
    {"clGradientActiveCaption", SystemColor(27)},
    {"clGradientInactiveCaption", SystemColor(28)},
    {"clMenuHighlight", SystemColor(29)},
    {"clMenuBar", SystemColor(30)},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
};

const NamedValue kCharsets[] = {
    {"ANSI_CHARSET", 0},          {"DEFAULT_CHARSET", 1},      {"SYMBOL_CHARSET", 2},    {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128},    {"HANGEUL_CHARSET", 129},    {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},      {"TURKISH_CHARSET", 162}, {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},      {"ARABIC_CHARSET", 178},     {"BALTIC_CHARSET", 186},  {"RUSSIAN_CHARSET", 204},
    {"THAI_CHARSET", 222},        {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
};

// Linear scan: the first entry with an equal value wins, and nullptr means the value has no name.
template <size_t N>
const char* NameOf(const NamedValue (&table)[N], int32_t value) {
    for (const auto& e : table)
        if (e.value == value) return e.name;
    return nullptr;
}

// Identifiers are matched without regard to case, as the font texts were read.
template <size_t N>
bool ValueOf(const NamedValue (&table)[N], const std::string& name, int32_t& value) {
    for (const auto& e : table) {
        if (strcasecmp(e.name, name.c_str()) == 0) {
            value = e.value;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string ColorToString(TColor c) {
    if (const char* name = NameOf(kColors, c)) return name;
    char buf[16];
    // Unnamed colours print as "$" and eight uppercase hex digits of the raw bits: 0x00123456
    // gives "$00123456".
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<uint32_t>(c));
    return buf;
}

bool IdentToColor(const std::string& text, TColor& out) {
    int32_t value = 0;
    // Names are tried before numbers; out is left unchanged when neither reads.
    if (ValueOf(kColors, text, value) || TextToInt(text, value)) {
        out = value;
        return true;
    }
    return false;
}

std::string CharsetToString(int charset) {
    if (const char* name = NameOf(kCharsets, charset)) return name;
    // An unnamed set prints in decimal, so 3 gives "3", which IdentToCharset reads back.
    return std::to_string(charset);
}

bool IdentToCharset(const std::string& text, int& out) {
    int32_t value = 0;
    if (ValueOf(kCharsets, text, value)) {
        out = value;
        return true;
    }
    // Only decimal numbers name a character set.
    if (text.empty() || text.find_first_not_of("+-0123456789") != std::string::npos) return false;
    if (!TextToInt(text, value)) return false;
    out = value;
    return true;
}
