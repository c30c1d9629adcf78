#include "player/LyricsLookup.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/HttpClient.h"
#include "platform/IniFile.h"
#include "player/Lrc.h"
#include "service/DispatchingRequest.h"
#include "service/SiteRules.h"
#include "service/WebHelpers.h"

const char* const kLrcAssociationSection = "Associate";

namespace {

constexpr const char* kLrcLinkPattern = R"re(<a href="([^"]+?)" >LRC歌词</a>)re";

}  // namespace

std::string LrcAssociationFile(const std::string& saveDir) {
    return AppendBackslash(saveDir) + "LrcAss.ini";
}

std::string ReadLrcAssociation(const std::string& saveDir, const std::string& songPath) {
    return IniFile(LrcAssociationFile(saveDir)).ReadString(kLrcAssociationSection, songPath, "");
}

std::string LyricsSearchWord(const std::string& songFileName) {
    std::string word = songFileName.substr(0, songFileName.find('.'));
    std::replace(word.begin(), word.end(), ' ', '+');
    return word;
}

std::string SavedLyricsPath(const std::string& saveDir, const std::string& songFileName) {
    const size_t dot = songFileName.rfind('.');
    const std::string stem = dot == std::string::npos ? songFileName : songFileName.substr(0, dot);
    return AppendBackslash(saveDir) + "Lrc/" + stem + ".lrc";
}

std::string SaveLyricsOfSong(const TLrc& lrc, const std::string& saveDir, const std::string& songFileName) {
    if (saveDir.empty() || !QDir(QString::fromStdString(saveDir)).exists()) return {};
    if (!QDir().mkpath(QString::fromStdString(AppendBackslash(saveDir) + "Lrc"))) return {};
    const std::string lyricsPath = SavedLyricsPath(saveDir, songFileName);
    lrc.SaveToFile(lyricsPath);
    return lyricsPath;
}

void WriteLrcAssociation(const std::string& saveDir, const std::string& songPath, const std::string& lyricsPath) {
    IniFile(LrcAssociationFile(saveDir)).WriteString(kLrcAssociationSection, songPath, lyricsPath);
}

std::string TLyricsLookup::FindLyricsOnWeb(const std::string& songFileName) const {
    std::string page;
    try {
        page = FetchHttpText(LyricsSearchUrl(DefaultHosts(), LyricsSearchWord(songFileName)), Bounds);
    } catch (const HttpStatusError&) {
        return {};   // a search the service refuses finds no lyrics; the song still plays
    }
    if (page.empty()) return {};
    const std::string link = RegexFirstGroup(page, kLrcLinkPattern);
    if (link.empty() || link.find(".lrc") == std::string::npos) return {};
    if (!ProbeUrl(link)) return {};
    return Download(link);
}

bool TLyricsLookup::ProbeUrl(const std::string& url) const {
    try {
        HttpClient client;
        HttpRequest request = IcsRequest(url);
        request.head = true;
        const std::optional<HttpResult> result = PerformWhileDispatching(client, request, ProbeTimeout);
        return result && result->transportOk && result->status == 200;
    } catch (const std::exception&) {
        return false;
    }
}

std::string TLyricsLookup::Download(const std::string& url) const {
    // No temporary folder (its variable names a missing one): nowhere to put the lyrics.
    const std::string folder = GetTempFolder();
    if (folder.empty() || !QDir(QString::fromStdString(folder)).exists()) return {};
    const std::string path = folder + RandomLetters(8) + ".lrc";
    std::string answer;
    try {
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
        if (!file) return {};
        HttpClient client;
        bool writeFailed = false;
        client.onData = [&](const char* data, size_t size) {
            writeFailed = std::fwrite(data, 1, size, file.get()) != size;
            return !writeFailed;
        };
        const std::optional<HttpResult> result = PerformWhileDispatching(client, IcsRequest(url, Bounds), std::nullopt);
        const bool closed = std::fclose(file.release()) == 0;
        if (result && result->transportOk && !writeFailed && closed &&
            (result->status == 200 || result->status == 206))
            answer = path;
    } catch (const std::exception&) {
        answer.clear();
    }
    QCoreApplication::processEvents();
    return answer;
}
