#pragma once
// INI files with the Windows profile rules: case-insensitive section and key names, values read
// trimmed and unquoted (at most 2047 characters), writes in place / appended to the section / new
// section appended, the file's own line ends kept. Files are UTF-8; a file that is not valid UTF-8
// is read as GBK. Each write replaces the file whole (temporary file and rename).
#include <string>
#include <string_view>
#include <vector>
#include <stdexcept>

// The whole file in memory, for callers that change many keys and save once.
class IniDocument {
public:
    IniDocument() = default;
    static IniDocument Load(const std::string& path);   // a missing or unreadable file gives an empty document
    // Throws IniWriteError ("Unable to write to %s") when the file cannot be written.
    void Save(const std::string& path) const;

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

    struct Line { std::string text; };
private:
    std::vector<std::string> lines_;
    std::string eol_ = "\r\n";
    friend class IniFile;
};

class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const std::string& path);   // "Unable to write to <path>"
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
