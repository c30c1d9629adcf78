/*
 * Parses INI text into a preamble plus one Section per header line. Each section holds its
 * non-empty lines, with counts of the empty lines around them, and reads go through lower-case
 * indexes of section and key names. TryParse fills sections_ and then builds every key index and
 * the section index. Each editing method must leave keys, contentEnd and sectionIndex_ matching
 * the lines, either by updating them itself or by rebuilding them. Save writes the sections back
 * in order with the line end found in the loaded text, so untouched lines come out as they were
 * read.
 */
#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/IntText.h"
#include "platform/TextCodec.h"

#include <charconv>

namespace {

constexpr size_t kMaxValueChars = 2047;   // what a profile read returns at most
constexpr size_t kKeyListBuffer = 16384;  // the profile API's key list buffer, NULs included

// Only ASCII white space counts, so the bytes of a multi-byte UTF-8 character are never trimmed.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Only ASCII letters are folded, so "Ä" and "ä" stay different names in every index.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A line as the profile rules see it: a section header "[name]", a key line "key=value", or
// anything else (blank, comment, garbage), which is kept but never matches.
bool ParseHeader(std::string_view line, std::string_view& name) {
    // The last ']' closes the name, so "[a]b]" names "a]b" and "[x] ; note" names "x"; "[]" gives
    // an empty name.
    std::string_view t = Trim(line);
    if (t.empty() || t.front() != '[') return false;
    const size_t close = t.rfind(']');
    if (close == std::string_view::npos) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

bool ParseKeyLine(std::string_view line, std::string_view& key, std::string_view& rawValue) {
    std::string_view t = Trim(line);
    // A line starting with ';' is a comment even when it holds '='. The key may come out empty
    // ("=v"), and the raw value is left untrimmed for ValueAsRead.
    if (t.empty() || t.front() == ';') return false;
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(t.substr(0, eq));
    rawValue = t.substr(eq + 1);
    return true;
}

// The first `maxChars` UTF-8 characters of s.
std::string_view CutChars(std::string_view s, size_t maxChars) {
    // Only lead bytes are counted, and the cut falls just before the lead byte of character
    // maxChars+1. With maxChars 2 and "aéb", the bytes at 0 and 1 are counted, and the cut at byte
    // 3 (the 'b') gives "aé".
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;  // continuation byte
        if (chars++ == maxChars) return s.substr(0, i);
    }
    return s;
}

// At most `maxBytes` bytes of s, not splitting a UTF-8 character.
std::string_view CutBytes(std::string_view s, size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

std::string ValueAsRead(std::string_view raw) {
    std::string_view v = Trim(raw);
    // One pair of matching quotes is removed after trimming. A value with unmatched quotes or a
    // lone quote stays as it is, and quotes inside the value are kept.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(CutChars(v, kMaxValueChars));
}

// Line breaks in a name or value would split the line on disk.
std::string OneLine(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

bool IsBlankLine(std::string_view line) {
    return Trim(line).empty();
}

bool ParseFloat(std::string_view text, double& out) {
    std::string_view t = text;
    // from_chars takes no leading '+', so one is dropped here before the first-character check.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty() || !(t.front() == '-' || t.front() == '.' || (t.front() >= '0' && t.front() <= '9')))
        return false;  // no "inf", "nan" or a second sign
    double value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole text must be consumed, and an out-of-range value such as "1e999" sets ec; both
    // give false and so the caller's default.
    if (ec != std::errc() || end != t.data() + t.size()) return false;
    out = value;
    return true;
}

}  // namespace

// Rebuilds keys and contentEnd from lines; TryParse and DeleteKey call it after the lines change.
// contentEnd ends one past the last line that is not all white space, or 0 when there is none.
void IniDocument::Section::Index() {
    keys.clear();
    contentEnd = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!IsBlankLine(lines[i].text)) contentEnd = i + 1;
        std::string_view key, raw;
        // try_emplace keeps the first line of a repeated key, so reads and writes all go to that
        // one.
        if (!header.empty() && ParseKeyLine(lines[i].text, key, raw))  // lines before any section hold no keys
            keys.try_emplace(Lower(key), i);
    }
}

void IniDocument::IndexSections() {
    sectionIndex_.clear();
    // Starts at 1 so the preamble is never found by name. try_emplace makes the first of several
    // sections with one name (in any case) the one every lookup and write reaches; the later ones
    // are only saved back.
    for (size_t i = 1; i < sections_.size(); ++i) sectionIndex_.try_emplace(Lower(sections_[i].name), i);
}

IniDocument IniDocument::Load(const std::string& path) {
    std::string bytes;
    // A missing file, a read error or a file over kMaxIniFileBytes all give the same empty
    // document.
    if (!ReadWholeFile(path, bytes, nullptr, kMaxIniFileBytes)) return IniDocument();
    return Parse(bytes);
}

IniDocument IniDocument::Parse(std::string_view bytes) {
    return TryParse(bytes).value_or(IniDocument());
}

IniDocument IniDocument::LoadForWrite(const std::string& path) {
    std::string bytes;
    bool missing = false;
    // A file that is read and parsed gives its document; one read but over kMaxIniLines throws;
    // one not read because it is missing gives an empty document; any other read failure throws.
    if (ReadWholeFile(path, bytes, &missing, kMaxIniFileBytes)) {
        if (std::optional<IniDocument> doc = TryParse(bytes)) return std::move(*doc);
    } else if (missing) {
        return IniDocument();
    }
    throw IniWriteError(path);
}

std::optional<IniDocument> IniDocument::TryParse(std::string_view bytes) {
    size_t lines = 0;
    bool inLine = false;
    for (const char c : bytes) {
        const bool lineEnd = c == '\n' || c == '\r';
        // Lines are counted on the raw bytes before decoding, and only lines with content count. A
        // run of CR and LF bytes ends at most one line, so "a\r\n\r\nb" counts 2.
        if (lineEnd && inLine && ++lines > kMaxIniLines) return std::nullopt;
        inLine = !lineEnd;
    }
    if (inLine && ++lines > kMaxIniLines) return std::nullopt;
    const std::string text = DecodeFileText(bytes);
    IniDocument doc;
    const size_t firstBreak = text.find('\n');
    // The first '\n' decides the line end for the whole file: CRLF if a '\r' precedes it, else LF.
    // Text with no '\n' keeps the default "\r\n".
    if (firstBreak != std::string::npos) doc.eol_ = (firstBreak > 0 && text[firstBreak - 1] == '\r') ? "\r\n" : "\n";

    size_t start = 0;
    // Splits on '\n' only, dropping one '\r' before it, so a lone '\r' inside a line stays part of
    // its text. A final line break ends the loop without adding an empty line, and Save ends every
    // line with a break, so "a=1\n" comes back unchanged while "a=1" gains a line end.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view name;
        Section& current = doc.sections_.back();
        if (line.empty()) {
            // Empty lines are counted on the section being read. The next stored line takes the
            // count as its emptyBefore, and any still pending at a header stay as emptyAfter, so
            // Save writes them before that header. A line of only blanks is not empty and is kept
            // as a Line.
            ++current.emptyAfter;
        } else if (ParseHeader(line, name)) {
            Section s;
            s.name = std::string(name);
            // The header keeps its text as read, comments and spacing included, for Save.
            s.header = std::string(line);
            doc.sections_.push_back(std::move(s));
        } else {
            current.lines.push_back(Line{std::string(line), current.emptyAfter});
            current.emptyAfter = 0;
        }
        start = end + 1;
    }
    for (Section& s : doc.sections_) s.Index();
    doc.IndexSections();
    return doc;
}

void IniDocument::Save(const std::string& path, FileAccess access) const {
    std::string out;
    for (const Section& s : sections_) {
        // sections_[0] has no header line, so only its lines are written.
        if (&s != &sections_.front()) out += s.header + eol_;
        for (const Line& line : s.lines) {
            for (size_t i = 0; i < line.emptyBefore; ++i) out += eol_;
            out += line.text + eol_;
        }
        for (size_t i = 0; i < s.emptyAfter; ++i) out += eol_;
    }
    if (!WriteFileAtomically(path, out, access)) throw IniWriteError(path);
}

const IniDocument::Section* IniDocument::FindSection(std::string_view section) const {
    // Names are trimmed and compared in lower case: " Main " finds "[main]".
    auto it = sectionIndex_.find(Lower(Trim(section)));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const std::string* IniDocument::FindLine(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    auto it = s->keys.find(Lower(Trim(key)));
    // Points at the first line of the key, the one Index recorded.
    return it == s->keys.end() ? nullptr : &s->lines[it->second].text;
}

bool IniDocument::HasSection(std::string_view section) const {
    return FindSection(section) != nullptr;
}

bool IniDocument::HasKey(std::string_view section, std::string_view key) const {
    return FindLine(section, key) != nullptr;
}

bool IniDocument::Find(std::string_view section, std::string_view key, std::string& value) const {
    const std::string* line = FindLine(section, key);
    if (!line) return false;
    std::string_view k, raw;
    // The line was found through its key, so it parses again here; only the raw value after the
    // first '=' is used.
    ParseKeyLine(*line, k, raw);
    value = ValueAsRead(raw);
    return true;
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    std::string value;
    return Find(section, key, value) ? value : std::string(def);
}

int IniDocument::ReadInteger(std::string_view section, std::string_view key, int def) const {
    std::string text;
    int value = 0;
    // The value reaches TextToInt already trimmed and unquoted, so "12abc" or an empty value gives
    // def.
    return Find(section, key, text) && TextToInt(text, value) ? value : def;
}

bool IniDocument::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // Any integer but zero is true, and text that is no integer, such as "yes", gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniDocument::ReadFloat(std::string_view section, std::string_view key, double def) const {
    std::string text;
    double value = 0;
    return Find(section, key, text) && ParseFloat(text, value) ? value : def;
}

std::vector<std::string> IniDocument::ReadSectionKeys(std::string_view section) const {
    std::vector<std::string> names;
    const Section* s = FindSection(section);
    if (!s) return names;
    // As the profile API: "name\0name\0...\0\0" in a 16 KB buffer; when the list does not fit,
    // the last name that starts in it is cut and the rest is lost.
    size_t room = kKeyListBuffer - 1;  // the list's final NUL
    bool cut = false;
    for (size_t i = 0; i < s->lines.size() && !cut; ++i) {
        std::string_view key, raw;
        // Lines with no '=' and empty key names are left out. The at() below finds every other
        // key, since Index parsed these same lines and FindSection never gives the preamble.
        if (!ParseKeyLine(s->lines[i].text, key, raw) || key.empty()) continue;
        if (s->keys.at(Lower(key)) != i) continue;  // a repeated key is found only once
        // Each name costs its length plus its NUL. With room 5 and the key "abcdefgh", the name
        // does not fit, so CutBytes keeps 4 bytes and "abcd" plus its NUL fills the buffer; no
        // later key is looked at.
        if (key.size() + 1 <= room) {
            names.emplace_back(key);
            room -= key.size() + 1;
        } else {
            cut = true;
            std::string_view part = CutBytes(key, room > 1 ? room - 1 : 0);
            if (!part.empty()) names.emplace_back(part);
        }
    }
    return names;
}

std::vector<std::string> IniDocument::ReadSectionNames() const {
    std::vector<std::string> names;
    for (size_t i = 1; i < sections_.size(); ++i)
        if (sectionIndex_.at(Lower(sections_[i].name)) == i) names.push_back(sections_[i].name);
    return names;
}

IniDocument::Section& IniDocument::SectionForWrite(std::string_view section) {
    // The name is trimmed and made one line before lookup, so a new header cannot split. An empty
    // name finds or makes a "[]" section, never the preamble.
    const std::string name = OneLine(Trim(section));
    auto it = sectionIndex_.find(Lower(name));
    if (it != sectionIndex_.end()) return sections_[it->second];
    Section s;
    s.name = name;
    s.header = "[" + name + "]";
    // A new section goes at the end of the file, after any empty lines the last section ends with,
    // and starts with no lines.
    sections_.push_back(std::move(s));
    sectionIndex_.emplace(Lower(name), sections_.size() - 1);
    return sections_.back();
}

void IniDocument::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Section& s = SectionForWrite(section);
    const std::string keyName = OneLine(Trim(key));
    const std::string lowerKey = Lower(keyName);
    auto it = s.keys.find(lowerKey);
    if (it != s.keys.end()) {
        std::string& line = s.lines[it->second].text;
        std::string_view oldKey, raw;
        ParseKeyLine(line, oldKey, raw);
        // Leading blanks and spacing around '=' are dropped, and the value is written as given,
        // not quoted: " Key = 1" becomes "Key=2". A value with outer blanks or quotes reads back
        // trimmed and unquoted.
        line = std::string(oldKey) + "=" + OneLine(value);  // the key keeps its spelling in the file
        return;
    }
    // After the section's last non-blank line; only blank lines move, and they hold no keys.
    s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(s.contentEnd),
                   Line{keyName + "=" + OneLine(value), 0});
    // Example: with lines ["a=1"], emptyAfter 2 and contentEnd 1, "b=2" goes in at 1 with no empty
    // lines before it, and the two empty lines still follow it. keys and contentEnd are updated
    // here instead of calling Index.
    s.keys.emplace(lowerKey, s.contentEnd);
    ++s.contentEnd;
}

void IniDocument::WriteInteger(std::string_view section, std::string_view key, int value) {
    // Plain decimal, with a leading '-' when negative, which ReadInteger reads back.
    WriteString(section, key, std::to_string(value));
}

void IniDocument::WriteBool(std::string_view section, std::string_view key, bool value) {
    // Writes "1" or "0", which ReadBool reads back.
    WriteString(section, key, value ? "1" : "0");
}

void IniDocument::WriteFloat(std::string_view section, std::string_view key, double value) {
    char buf[64];
    // The general format switches to exponent form for large or small values, such as 1e20 as
    // "1e+20", which ParseFloat accepts.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    WriteString(section, key, ec == std::errc() ? std::string_view(buf, end - buf) : std::string_view("0"));
}

void IniDocument::EraseSection(std::string_view section) {
    const std::string lower = Lower(Trim(section));
    std::vector<Section> kept;
    kept.reserve(sections_.size());
    for (size_t i = 0; i < sections_.size(); ++i)
        if (i == 0 || Lower(sections_[i].name) != lower) kept.push_back(std::move(sections_[i]));
    sections_ = std::move(kept);
    // Section positions shift, so the whole index is rebuilt.
    IndexSections();
}

void IniDocument::DeleteKey(std::string_view section, std::string_view key) {
    auto it = sectionIndex_.find(Lower(Trim(section)));
    if (it == sectionIndex_.end()) return;
    Section& s = sections_[it->second];
    auto k = s.keys.find(Lower(Trim(key)));
    if (k == s.keys.end()) return;
    // The empty lines around it stay.
    const size_t emptyBefore = s.lines[k->second].emptyBefore;
    s.lines.erase(s.lines.begin() + static_cast<std::ptrdiff_t>(k->second));
    (k->second < s.lines.size() ? s.lines[k->second].emptyBefore : s.emptyAfter) += emptyBefore;
    s.Index();
}
