#pragma once
// Integer text as the settings files and font texts write it: optional sign, then decimal digits,
// or hexadecimal digits after "$" or "0x". Hexadecimal covers the full 32 bits ("$FFFFFFFF" is -1).
#include <string_view>

bool TextToInt(std::string_view text, int& out);  // false for anything else, nothing changed
