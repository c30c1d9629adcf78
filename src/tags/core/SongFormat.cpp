#include "tags/core/SongFormat.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// How far past its tag an MP3's first audio frame may start.
constexpr size_t kFrameSearchBytes = 64 * 1024;

const unsigned char kAsfHeaderId[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                        0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = text[text.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

// Up to `size` bytes from `offset`; fewer at the end of the file or on a read error.
std::vector<unsigned char> ReadAt(int fd, uint64_t offset, size_t size) {
    std::vector<unsigned char> bytes(size);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// The ID3v2 tag's whole size: its header, four bytes of seven bits each, and a footer if flagged.
uint64_t Id3v2TagSize(const std::vector<unsigned char>& header) {
    uint64_t size = 0;
    for (int i = 6; i < 10; ++i) size = (size << 7) | (header[i] & 0x7f);
    return 10 + size + ((header[5] & 0x10) ? 10 : 0);
}

// An MPEG audio frame header: the sync bits, a known version and a known layer.
bool HasFrameSync(const std::vector<unsigned char>& bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && (bytes[i + 1] & 0xE0) == 0xE0 && (bytes[i + 1] & 0x18) != 0x08 &&
            (bytes[i + 1] & 0x06) != 0)
            return true;
    return false;
}

std::string TooLarge(uint64_t claimed) {
    return "标签过大（" + std::to_string(claimed >> 20) + " MB，上限 " + std::to_string(kMaxTagBytes >> 20) +
           " MB），未读取";
}

std::string CheckMp3Head(int fd) {
    const std::vector<unsigned char> header = ReadAt(fd, 0, 10);
    uint64_t audioStart = 0;
    if (header.size() == 10 && std::memcmp(header.data(), "ID3", 3) == 0) {
        audioStart = Id3v2TagSize(header);
        if (audioStart > kMaxTagBytes) return TooLarge(audioStart);
    }
    if (!HasFrameSync(ReadAt(fd, audioStart, kFrameSearchBytes))) return "不是有效的 MP3 文件";
    return {};
}

std::string CheckWmaHead(int fd) {
    const std::vector<unsigned char> header = ReadAt(fd, 0, 24);
    if (header.size() < 24 || std::memcmp(header.data(), kAsfHeaderId, sizeof kAsfHeaderId) != 0)
        return "不是有效的 WMA 文件";
    uint64_t size = 0;  // 64 bits, little-endian, after the identifier
    for (int i = 23; i >= 16; --i) size = (size << 8) | header[static_cast<size_t>(i)];
    return size > kMaxTagBytes ? TooLarge(size) : std::string();
}

}  // namespace

std::optional<SongFormat> SongFormatOfName(const std::string& fileName) {
    if (EndsWithNoCase(fileName, ".mp3")) return SongFormat::Mp3;
    if (EndsWithNoCase(fileName, ".wma")) return SongFormat::Wma;
    return std::nullopt;
}

std::string CheckSongHead(const std::string& path, SongFormat format) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string("无法打开歌曲文件（") + std::strerror(errno) + "）";
    std::string problem = format == SongFormat::Mp3 ? CheckMp3Head(fd) : CheckWmaHead(fd);
    ::close(fd);
    return problem;
}
