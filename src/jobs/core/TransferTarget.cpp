/*
 * Works out the file path a transfer writes to, and the numbered names used when that path is
 * taken; both are plain string work on the path, address, title and settings.
 */
#include "jobs/core/TransferTarget.h"

#include "service/WebHelpers.h"

TransferTarget ChooseTargetFile(const std::string& localPath, const std::string& url, const std::string& title,
                                int type, const TConfigInfo& config) {
    if (!localPath.empty()) return {localPath, {}};
    std::string name = RegexFirstGroup(url, R"(([^\/]*$))");
    const std::string extension = SongTypeExtension(type);
    if (config.Auto_ReName && !extension.empty()) name = title + extension;
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    // An address ending in "/" gives an empty last segment and is refused here, unless Auto_ReName
    // with a known extension has put the title in its place.
    if (name.empty() || name == "." || name == "..") return {{}, "文件名无效（\"" + name + "\"），无法保存歌曲文件。"};
    return {AppendBackslash(config.SaveDir) + name, {}};
}

std::string NumberedFileName(const std::string& path, int number) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    // A dot in a folder name, as in "a.b/song", lies before nameStart, so the number goes at the
    // end: "a.b/song (2)".
    if (dot == std::string::npos || dot <= nameStart) dot = path.size();
    return path.substr(0, dot) + " (" + std::to_string(number) + ")" + path.substr(dot);
}
