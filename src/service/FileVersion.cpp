// The executable's version record: an ELF note "VORLO" of type 1 whose descriptor is the eleven
// 32-bit fields of the version block, filled from the project version at build time. It lives in
// the file that reads it, so every program that asks for a version carries one.
#include "service/WebHelpers.h"

#include <elf.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr uint32_t kVersionNoteType = 1;
constexpr char kVersionNoteName[] = "VORLO";

struct VersionNote {
    uint32_t nameSize;
    uint32_t descSize;
    uint32_t type;
    char name[8];  // "VORLO" and its NUL, padded to 4 bytes
    uint32_t desc[11];
};

constexpr uint32_t kFileVersionMS = (VORLO_VERSION_MAJOR << 16) | VORLO_VERSION_MINOR;
constexpr uint32_t kFileVersionLS = VORLO_VERSION_PATCH << 16;

__attribute__((section(".note.vorlo"), used, aligned(4))) const VersionNote kVersionNote = {
    sizeof kVersionNoteName,
    sizeof(uint32_t) * 11,
    kVersionNoteType,
    "VORLO",
    {
        0xFEEF04BDu,                                                     // signature
        0x00010000u,                                                     // structure version
        kFileVersionMS, kFileVersionLS, kFileVersionMS, kFileVersionLS,  // product version = file version
        0x3Fu,                                                           // flags mask
        0u,                                                              // flags
        0u,  // operating system: none of the Windows values applies
        1u,  // file type: application
        0u,  // file subtype
    }};

constexpr size_t kMaxNoteSectionBytes = 1 << 20;

template <class T>
bool ReadAt(std::ifstream& in, uint64_t offset, T& out) {
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&out), sizeof out));
}

uint64_t AlignUp(uint64_t n, uint64_t alignment) {
    return (n + alignment - 1) / alignment * alignment;
}

bool FindVersionInNotes(const std::vector<char>& notes, uint64_t alignment, TVersionBlock& block) {
    if (alignment != 8) alignment = 4;
    for (uint64_t pos = 0; pos + 12 <= notes.size();) {
        uint32_t head[3];
        std::memcpy(head, notes.data() + pos, sizeof head);
        const uint64_t nameAt = pos + 12;
        const uint64_t descAt = nameAt + AlignUp(head[0], alignment);
        const uint64_t next = descAt + AlignUp(head[1], alignment);
        if (descAt + head[1] > notes.size()) return false;
        if (head[2] == kVersionNoteType && head[0] == sizeof kVersionNoteName &&
            std::memcmp(notes.data() + nameAt, kVersionNoteName, sizeof kVersionNoteName) == 0 &&
            head[1] >= sizeof(uint32_t) * block.size()) {
            std::memcpy(block.data(), notes.data() + descAt, sizeof(uint32_t) * block.size());
            return true;
        }
        pos = next;
    }
    return false;
}

template <class Ehdr, class Shdr>
void ReadVersionNote(std::ifstream& in, TVersionBlock& block) {
    Ehdr header{};
    if (!ReadAt(in, 0, header) || header.e_shentsize != sizeof(Shdr)) return;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Shdr section{};
        if (!ReadAt(in, header.e_shoff + uint64_t{i} * sizeof(Shdr), section)) return;
        if (section.sh_type != SHT_NOTE || section.sh_size > kMaxNoteSectionBytes) continue;
        std::vector<char> notes(section.sh_size);
        in.seekg(static_cast<std::streamoff>(section.sh_offset));
        if (!in.read(notes.data(), static_cast<std::streamsize>(notes.size()))) return;
        TVersionBlock found{};
        if (FindVersionInNotes(notes, section.sh_addralign, found)) {
            block = found;
            return;
        }
    }
}

}  // namespace

void GetFileVersion(const std::string& path, TVersionBlock& block) {
    std::ifstream in(path, std::ios::binary);
    unsigned char ident[EI_NIDENT] = {};
    if (!in.read(reinterpret_cast<char*>(ident), sizeof ident)) return;
    if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) return;
    const bool hostLittle = std::endian::native == std::endian::little;
    if (ident[EI_DATA] != (hostLittle ? ELFDATA2LSB : ELFDATA2MSB)) return;
    if (ident[EI_CLASS] == ELFCLASS64)
        ReadVersionNote<Elf64_Ehdr, Elf64_Shdr>(in, block);
    else if (ident[EI_CLASS] == ELFCLASS32)
        ReadVersionNote<Elf32_Ehdr, Elf32_Shdr>(in, block);
}
