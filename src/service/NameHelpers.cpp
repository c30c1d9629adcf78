#include "service/WebHelpers.h"

#include <random>

std::string SongTypeExtension(int type) {
    switch (type) {
        case stMp3:
            return ".mp3";
        case stRm:
            return ".rm";
        case stWma:
            return ".wma";
        case stFlash:
            return ".swf";
        default:
            return {};
    }
}

std::string RandomLetters(int count) {
    if (count < 1) return {};
    // Seeded once per thread from the system's entropy, so two calls in quick succession (two
    // temporary file names) do not repeat each other.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string text(static_cast<size_t>(count), 'a');
    for (char& c : text) c = static_cast<char>(letter(generator));
    return text;
}
