#pragma once
// INI files with the Windows profile rules: case-insensitive section and key names, values read
// trimmed and unquoted (at most 2047 characters), writes in place / appended to the section / new
// section appended, the file's own line ends kept. Files are UTF-8; a file that is not valid UTF-8
// is read as GBK. Each write replaces the file whole (temporary file and rename).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <stdexcept>
#include <unordered_map>

#include "platform/AtomicFile.h"

// Files larger than this are not read: they load as unreadable (an empty document, and a write
// to them fails rather than replacing them).
inline constexpr size_t kMaxIniFileBytes = size_t(4) << 20;
// Nor are files of more lines than this (not counting empty ones): each line costs far more than its
// bytes, so a file of tiny lines ("[]" over and over) would cost a hundred times its size.
inline constexpr size_t kMaxIniLines = 100000;

// The whole file in memory, for callers that change many keys and save once.
class IniDocument {
public:
    IniDocument() = default;
    static IniDocument Load(const std::string& path);  // a missing or unreadable file gives an empty document
    // For a change that is saved back: a missing file gives an empty document, one that exists but
    // cannot be read throws IniWriteError, so it is never replaced by a file of defaults.
    static IniDocument LoadForWrite(const std::string& path);
    // UTF-8, or GBK when not valid UTF-8. More than kMaxIniLines lines give an empty document.
    static IniDocument Parse(std::string_view bytes);
    // Throws IniWriteError ("Unable to write to %s") when the file cannot be written.
    void Save(const std::string& path, FileAccess access = FileAccess::Keep) const;

    bool HasSection(std::string_view section) const;
    bool HasKey(std::string_view section, std::string_view key) const;
    // nullptr-free lookup: returns false when the key is missing.
    bool Find(std::string_view section, std::string_view key, std::string& value) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal, or hexadecimal after "$" or "0x"; anything else gives def.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    // Key names of a section in file order, at most 16 KB of names as the profile API gives them.
    std::vector<std::string> ReadSectionKeys(std::string_view section) const;
    std::vector<std::string> ReadSectionNames() const;

    // A line break in a key or value cannot add lines to the file: it is replaced by a blank.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // Shortest form with at most 15 significant digits, "." as decimal point (3 and 0.2).
    void WriteFloat(std::string_view section, std::string_view key, double value);
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

private:
    // A line that is not empty, with the count of empty lines before it: a run of empty lines
    // costs a number, not a string each.
    struct Line {
        std::string text;
        size_t emptyBefore = 0;
    };
    // A section keeps its own lines, and names are indexed, so lookups and appends stay cheap
    // in files with tens of thousands of keys.
    struct Section {
        std::string name;                              // as written; "" for the lines before the first section
        std::string header;                            // the header line as in the file
        std::vector<Line> lines;                       // the lines after the header line, as in the file
        size_t emptyAfter = 0;                         // empty lines after the last of `lines`
        size_t contentEnd = 0;                         // lines after this one are blank: new keys go here
        std::unordered_map<std::string, size_t> keys;  // lower-case key name -> first line holding it
        void Index();
    };
    static std::optional<IniDocument> TryParse(std::string_view bytes);  // nullopt: too many lines
    const Section* FindSection(std::string_view section) const;
    Section& SectionForWrite(std::string_view section);
    const std::string* FindLine(std::string_view section, std::string_view key) const;
    void IndexSections();

    std::vector<Section> sections_{Section{}};              // sections_[0]: the lines before any section
    std::unordered_map<std::string, size_t> sectionIndex_;  // lower-case name -> first section of that name
    std::string eol_ = "\r\n";
};

class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const std::string& path);  // "Unable to write to <path>"
};

// TIniFile-style access: every call opens, reads or rewrites, and closes the file.
class IniFile {
public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}
    const std::string& FileName() const { return path_; }
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    std::vector<std::string> ReadSectionKeys(std::string_view section) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void WriteFloat(std::string_view section, std::string_view key, double value);
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

private:
    std::string path_;
};
