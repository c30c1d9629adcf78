/*
 * Loads a demo catalogue from a folder's catalogue.tsv: tab-separated lines that are either a
 * mirror or a song, checked one by one into a Catalogue. Song lines are checked against what has
 * been loaded so far, so a mirror must come before any song that lists it and song ids must not
 * repeat. Field and ListField read "-" as empty, ParseNumber and ParseCharts turn text into
 * bounded numbers, and every error is rethrown as a CatalogueError that names the manifest and
 * line. InfoOf maps each format to a fixed row of per-format data such as its extension and MIME
 * type.
 */
#include "Catalogue.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    // getline yields no part after a trailing separator, so one is added to keep empty last
    // fields: "a\tb\t" gives three fields, "" gives none.
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

std::string Field(const std::string& text) {
    return text == "-" ? std::string() : text;
}

std::vector<std::string> ListField(const std::string& text) {
    std::vector<std::string> items;
    // Empty items are dropped, so "a,,b" lists a and b, and "-" lists nothing.
    for (const std::string& item : Split(Field(text), ','))
        if (!item.empty()) items.push_back(item);
    return items;
}

SongFormat ParseFormat(const std::string& text) {
    if (text == "mp3") return SongFormat::Mp3;
    if (text == "wma") return SongFormat::Wma;
    if (text == "rm") return SongFormat::Rm;
    if (text == "swf") return SongFormat::Swf;
    throw CatalogueError("unknown format \"" + text + "\" (mp3, wma, rm or swf)");
}

int ParseNumber(const std::string& text, int min, int max, const char* what) {
    try {
        size_t used = 0;
        int value = std::stoi(text, &used);
        // stoi stops at the first non-digit, so the used count rejects trailing text such as "3x";
        // a value out of range or not a number at all ends in the same error, e.g. "10" for a
        // chart gives: bad chart number "10".
        if (used == text.size() && value >= min && value <= max) return value;
    } catch (const std::exception&) {}
    throw CatalogueError(std::string("bad ") + what + " \"" + text + "\"");
}

std::vector<ChartPlace> ParseCharts(const std::string& text) {
    std::vector<ChartPlace> places;
    for (std::string item : ListField(text)) {
        ChartPlace place;
        // A trailing '-' marks a place whose rows show no singer: "0-" is chart 0 without a
        // singer, while "3-" is rejected below; a lone "-" never gets here because Field already
        // made it empty.
        if (item.size() > 1 && item.back() == '-') {
            place.singerShown = false;
            item.pop_back();
        }
        place.chart = ParseNumber(item, 0, 9, "chart number");
        if (!place.singerShown && place.chart != 0) throw CatalogueError("only chart 0 has rows without a singer");
        places.push_back(place);
    }
    return places;
}

std::string ExistingFile(const std::string& folder, const std::string& relative, long long* size) {
    fs::path path = fs::path(folder) / relative;
    std::error_code ec;
    // file_size fails on anything it cannot size, such as a missing path or a folder, and that
    // counts as a missing file.
    auto bytes = fs::file_size(path, ec);
    if (ec) throw CatalogueError("missing file " + path.string());
    if (size) *size = static_cast<long long>(bytes);
    return path.string();
}

Mirror ParseMirror(const std::vector<std::string>& f) {
    // Fields are the kind, the name, the speed picture 1 to 9, and the behaviour.
    if (f.size() != 4) throw CatalogueError("a mirror line has 4 fields");
    Mirror m;
    m.name = f[1];
    if (m.name.empty() || m.name.find('/') != std::string::npos) throw CatalogueError("bad mirror name");
    m.speed = ParseNumber(f[2], 1, 9, "speed picture");
    auto behaviour = ParseMirrorBehaviour(f[3]);
    if (!behaviour) throw CatalogueError("bad mirror behaviour \"" + f[3] + "\"");
    m.behaviour = *behaviour;
    return m;
}

Song ParseSong(const std::vector<std::string>& f, const Catalogue& catalogue) {
    // Fields in order: kind, id, format, file, title, singer, album, mirrors, charts and lyrics
    // file.
    if (f.size() != 10) throw CatalogueError("a song line has 10 fields");
    Song s;
    s.id = f[1];
    if (s.id.empty() || s.id.find_first_of("/?&# ") != std::string::npos) throw CatalogueError("bad song id");
    // The check looks only at songs loaded before this line.
    if (catalogue.FindSong(s.id)) throw CatalogueError("song id " + s.id + " given twice");
    s.format = ParseFormat(f[2]);
    s.filePath = ExistingFile(catalogue.folder, f[3], &s.size);
    s.title = Field(f[4]);
    s.singer = Field(f[5]);
    s.album = Field(f[6]);
    if (s.title.empty()) throw CatalogueError("a song needs a title");
    s.mirrors = ListField(f[7]);
    for (const std::string& name : s.mirrors)
        if (!catalogue.FindMirror(name)) throw CatalogueError("unknown mirror " + name);
    s.charts = ParseCharts(f[8]);
    if (!Field(f[9]).empty()) s.lrcPath = ExistingFile(catalogue.folder, f[9], nullptr);
    return s;
}

}  // namespace

const FormatInfo& InfoOf(SongFormat format) {
    static const FormatInfo infos[] = {
        {0, ".mp3", "mp3", "audio/mpeg"},
        {2, ".wma", "wma", "audio/x-ms-wma"},
        {1, ".rm", "rm", "application/vnd.rn-realmedia"},
        {6, ".swf", "swf", "application/x-shockwave-flash"},
    };
    // The format's integer value is the index, so the rows must stay in the order of SongFormat's
    // values.
    return infos[static_cast<int>(format)];
}

// The pointer refers into songs, so adding songs afterwards can move what it points to.
const Song* Catalogue::FindSong(const std::string& id) const {
    for (const Song& s : songs)
        if (s.id == id) return &s;
    return nullptr;
}

const Mirror* Catalogue::FindMirror(const std::string& name) const {
    for (const Mirror& m : mirrors)
        if (m.name == name) return &m;
    return nullptr;
}

std::string CatalogueManifestPath(const std::string& folder) {
    return (fs::path(folder) / "catalogue.tsv").string();
}

Catalogue LoadCatalogue(const std::string& folder) {
    const std::string manifest = CatalogueManifestPath(folder);
    std::ifstream in(manifest, std::ios::binary);
    if (!in) throw CatalogueError("cannot read " + manifest);
    Catalogue catalogue;
    catalogue.folder = folder;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Dropping a trailing '\r' lets manifests saved with CRLF line ends parse the same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        try {
            auto fields = Split(line, '\t');
            // Split of a non-empty line gives at least one field, so fields[0] always exists here.
            if (fields[0] == "mirror") {
                Mirror m = ParseMirror(fields);
                if (catalogue.FindMirror(m.name)) throw CatalogueError("mirror " + m.name + " given twice");
                catalogue.mirrors.push_back(std::move(m));
            } else if (fields[0] == "song") {
                catalogue.songs.push_back(ParseSong(fields, catalogue));
            } else {
                throw CatalogueError("unknown line kind \"" + fields[0] + "\"");
            }
        } catch (const CatalogueError& e) {
            // The line number counts every line read, blank and comment lines included, so it
            // matches the manifest as shown in an editor.
            throw CatalogueError(manifest + ":" + std::to_string(lineNo) + ": " + e.what());
        }
    }
    // A manifest with mirrors only, or nothing but comments, is rejected.
    if (catalogue.songs.empty()) throw CatalogueError(manifest + ": no songs");
    return catalogue;
}
