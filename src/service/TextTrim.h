#pragma once
// Trimming as the service's texts need it: characters with codes 0 to 32 leave both ends.
#include <string>
#include <string_view>

inline std::string TrimBlanks(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return std::string(text.substr(begin, end - begin));
}
