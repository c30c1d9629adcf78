#include "tags/core/SongFormat.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = text[text.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

// The ID3v2 header's size: four bytes of seven bits each, plus the header and a footer.
uint64_t Id3v2TagSize(const unsigned char* header) {
    uint64_t size = 0;
    for (int i = 6; i < 10; ++i) size = (size << 7) | (header[i] & 0x7f);
    return size + 20;
}

// The ASF header object's size: a 64-bit little-endian number after its 16-byte identifier.
uint64_t AsfHeaderSize(const unsigned char* header) {
    uint64_t size = 0;
    for (int i = 23; i >= 16; --i) size = (size << 8) | header[i];
    return size;
}

}  // namespace

std::optional<SongFormat> SongFormatOfName(const std::string& fileName) {
    if (EndsWithNoCase(fileName, ".mp3")) return SongFormat::Mp3;
    if (EndsWithNoCase(fileName, ".wma")) return SongFormat::Wma;
    return std::nullopt;
}

std::string CheckTagSize(const std::string& path, SongFormat format) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string("无法打开歌曲文件（") + std::strerror(errno) + "）";
    unsigned char header[24] = {};
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof header)) {
        const ssize_t n = ::read(fd, header + got, sizeof header - static_cast<size_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    uint64_t claimed = 0;
    if (format == SongFormat::Mp3 && got >= 10 && std::memcmp(header, "ID3", 3) == 0)
        claimed = Id3v2TagSize(header);
    else if (format == SongFormat::Wma && got >= 24)
        claimed = AsfHeaderSize(header);
    if (claimed <= kMaxTagBytes) return {};
    return "标签过大（" + std::to_string(claimed >> 20) + " MB，上限 " + std::to_string(kMaxTagBytes >> 20) +
           " MB），未读取";
}
