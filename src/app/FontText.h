#pragma once
// The one-line text form of a font setting: "name,size,style,pitch,colour,charset",
// e.g. "宋体,30,,0,clBlue,GB2312_CHARSET".
#include <string>
#include "platform/FontRecord.h"

std::string FontToText(const TFontRecord& font);
// Applies the fields present to `font` (separators "," and ";"; fields after the sixth ignored;
// an absent or unreadable field keeps that property). A colour that is neither a colour name nor
// a number throws EConvertError "'<field>' is not a valid integer value"; the font is then left
// with the fields before the colour applied.
void TextToFont(const std::string& text, TFontRecord& font);
