/*
 * Gives per-call file access over IniDocument. Every read loads the file anew through Load, so a
 * missing or unreadable file returns the caller's default. Every write goes through Rewrite, which
 * loads for writing, applies one change and saves the whole file. IniFile holds only the path, so
 * each call sees changes made to the file since the last one.
 */
#include "platform/IniFile.h"

#include "platform/AtomicFile.h"

// Thrown by LoadForWrite and Save; the message holds only this text and the path.
IniWriteError::IniWriteError(const std::string& path) : std::runtime_error("Unable to write to " + path) {}

namespace {

// A file that exists but cannot be read must not be replaced by a file holding one key.
template <typename Change>
void Rewrite(const std::string& path, Change change) {
    // Throws before change runs, so an unreadable file is left as it is.
    IniDocument doc = IniDocument::LoadForWrite(path);
    change(doc);
    // Save runs even when the change matched nothing, with the default FileAccess, and throws
    // IniWriteError when the write fails.
    doc.Save(path);
}

}  // namespace

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    // Each call reads and parses the whole file; callers reading many keys can load one
    // IniDocument instead.
    return IniDocument::Load(path_).ReadString(section, key, def);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    return IniDocument::Load(path_).ReadInteger(section, key, def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return IniDocument::Load(path_).ReadBool(section, key, def);
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    return IniDocument::Load(path_).ReadFloat(section, key, def);
}

std::vector<std::string> IniFile::ReadSectionKeys(std::string_view section) const {
    return IniDocument::Load(path_).ReadSectionKeys(section);
}

bool IniFile::SectionExists(std::string_view section) const {
    // Also false for a file that is missing or cannot be read.
    return IniDocument::Load(path_).HasSection(section);
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return IniDocument::Load(path_).HasKey(section, key);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Rewrite(path_, [&](IniDocument& doc) { doc.WriteString(section, key, value); });
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    Rewrite(path_, [&](IniDocument& doc) { doc.WriteInteger(section, key, value); });
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    Rewrite(path_, [&](IniDocument& doc) { doc.WriteBool(section, key, value); });
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    Rewrite(path_, [&](IniDocument& doc) { doc.WriteFloat(section, key, value); });
}

void IniFile::EraseSection(std::string_view section) {
    Rewrite(path_, [&](IniDocument& doc) { doc.EraseSection(section); });
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    Rewrite(path_, [&](IniDocument& doc) { doc.DeleteKey(section, key); });
}
