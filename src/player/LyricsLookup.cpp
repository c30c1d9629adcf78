/*
 * Finds, stores and associates lyrics files for songs. The associations live in "LrcAss.ini" under
 * the save folder, in section "Associate", with the song's path as key and the lyrics path as
 * value. FindLyricsOnWeb searches with a word made from the file name, takes the first lyrics link
 * on the result page, checks it with a HEAD request and downloads it into a new private file in
 * the temporary folder. SaveLyricsOfSong copies loaded lyrics into the save folder's "Lrc"
 * subfolder, and WriteLrcAssociation records that path for the song.
 */
#include "player/LyricsLookup.h"

#include <QCoreApplication>
#include <QDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/HttpClient.h"
#include "platform/IniFile.h"
#include "player/Lrc.h"
#include "service/DispatchingRequest.h"
#include "service/SiteRules.h"
#include "service/WebHelpers.h"

const char* const kLrcAssociationSection = "Associate";

namespace {

// Captures the href of the first anchor with this text; [^"] keeps the capture from running past
// the closing quote.
constexpr const char* kLrcLinkPattern = R"re(<a href="([^"]+?)" >LRC歌词</a>)re";

// A new file only this user can read, under a random name in `folder`; its descriptor, or -1.
int CreatePrivateFile(const std::string& folder, std::string& path) {
    // Up to ten random names. Only a name that is already taken (EEXIST) leads to another try; any
    // other error returns -1 at once. O_EXCL and O_NOFOLLOW mean an existing file or link at that
    // name is never opened.
    for (int attempt = 0; attempt < 10; ++attempt) {
        path = folder + RandomLetters(8) + ".lrc";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Loops until every byte is written, retrying after EINTR and going on after short writes; an
// error or a zero-byte write gives false.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string LrcAssociationFile(const std::string& saveDir) {
    return AppendBackslash(saveDir) + "LrcAss.ini";
}

// Empty when the song has no entry.
std::string ReadLrcAssociation(const std::string& saveDir, const std::string& songPath) {
    return IniFile(LrcAssociationFile(saveDir)).ReadString(kLrcAssociationSection, songPath, "");
}

// Cut at the first dot: "My Song.live.mp3" gives "My+Song".
std::string LyricsSearchWord(const std::string& songFileName) {
    std::string word = songFileName.substr(0, songFileName.find('.'));
    std::replace(word.begin(), word.end(), ' ', '+');
    return word;
}

// Cut at the last dot, unlike the search word: "My Song.live.mp3" gives <saveDir>/Lrc/My
// Song.live.lrc, and a name without a dot is kept whole.
std::string SavedLyricsPath(const std::string& saveDir, const std::string& songFileName) {
    const size_t dot = songFileName.rfind('.');
    const std::string stem = dot == std::string::npos ? songFileName : songFileName.substr(0, dot);
    return AppendBackslash(saveDir) + "Lrc/" + stem + ".lrc";
}

// Empty when the save folder is missing or "Lrc" cannot be made; otherwise the path handed to
// SaveToFile.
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

// Each step that finds nothing ends in an empty string: a status error, an empty page, no link, a
// link without ".lrc", a failed probe or a failed download. Exceptions other than HttpStatusError
// propagate to the caller.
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

// HEAD only, limited by ProbeTimeout; true only for a working transport and status 200, and any
// exception means false.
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
    std::string path;
    const int fd = CreatePrivateFile(folder, path);
    if (fd < 0) return {};
    // The file is kept only if the transfer, every write and the close all succeeded.
    bool written = false;
    try {
        HttpClient client;
        size_t size = 0;
        bool writeFailed = false;
        // Counts every chunk before writing it; once the total passes kMaxLrcFileBytes or a write
        // fails, the handler returns false from then on.
        client.onData = [&](const char* data, size_t n) {
            // A file larger than any lyrics file is never finished: lyrics are not endless.
            size += n;
            writeFailed = size > kMaxLrcFileBytes || !WriteAll(fd, data, n);
            return !writeFailed;
        };
        // Unlike the probe, no timeout is given here.
        const std::optional<HttpResult> result = PerformWhileDispatching(client, IcsRequest(url, Bounds), std::nullopt);
        written = result && result->transportOk && !writeFailed && (result->status == 200 || result->status == 206);
    } catch (const std::exception&) {
        written = false;
    }
    // The descriptor is closed on every path, and a failed close also counts as failure.
    written = ::close(fd) == 0 && written;
    if (!written) ::unlink(path.c_str());   // no partial lyrics stay behind
    QCoreApplication::processEvents();
    return written ? path : std::string();
}
