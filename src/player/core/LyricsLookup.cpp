#include "player/core/LyricsLookup.h"

#include <QDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/HttpClient.h"
#include "platform/IniFile.h"
#include "player/core/Lrc.h"
#include "player/core/LrcTimedLyrics.h"
#include "service/IcsRequest.h"
#include "service/SiteRules.h"
#include "service/WebHelpers.h"
#include "tags/core/EmbeddedLyrics.h"
#include "tags/core/SongFormat.h"

const char* const kLrcAssociationSection = "Associate";

namespace {

constexpr const char* kLrcLinkPattern = R"re(<a href="([^"]+?)" >LRC歌词</a>)re";

// A new file only this user can read, under a random name in `folder`; its descriptor, or -1.
int CreatePrivateFile(const std::string& folder, std::string& path) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        path = folder + RandomLetters(8) + ".lrc";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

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

// What one lookup needs, taken on the window's thread: the worker reads no shared settings.
struct LookupPlan {
    std::string songPath;
    std::string searchUrl;
    std::string tempFolder;
    std::chrono::milliseconds probeTimeout;
    FetchBounds bounds;
};

// A HEAD request answers with status 200 within the probe's time.
bool ProbeUrl(HttpClient& client, const std::string& url, std::chrono::milliseconds timeout) {
    HttpRequest request = IcsRequest(url);
    request.head = true;
    request.totalTimeoutMs = static_cast<long>(timeout.count());
    request.connectTimeoutMs = std::min(request.connectTimeoutMs, request.totalTimeoutMs);
    const HttpResult result = client.Perform(request);
    return result.transportOk && result.status == 200;
}

bool UsableFolder(const std::string& folder) {
    return !folder.empty() && QDir(QString::fromStdString(folder)).exists();
}

// The song's own timed lyrics as an LRC file of the temporary folder; its path, or empty text.
std::string EmbeddedLyricsFile(const LookupPlan& plan) {
    if (SongFormatOfName(plan.songPath) != SongFormat::Mp3 || !UsableFolder(plan.tempFolder)) return {};
    const std::optional<std::vector<TimedLyric>> lyrics = ReadEmbeddedLyrics(plan.songPath);
    if (!lyrics) return {};
    const std::string text = LrcTextOf(*lyrics);
    std::string path;
    const int fd = CreatePrivateFile(plan.tempFolder, path);
    if (fd < 0) return {};
    bool written = WriteAll(fd, text.data(), text.size());
    written = ::close(fd) == 0 && written;
    if (!written) ::unlink(path.c_str());
    return written ? path : std::string();
}

std::string Download(HttpClient& client, const std::string& url, const LookupPlan& plan) {
    // No temporary folder (its variable names a missing one): nowhere to put the lyrics.
    if (!UsableFolder(plan.tempFolder)) return {};
    std::string path;
    const int fd = CreatePrivateFile(plan.tempFolder, path);
    if (fd < 0) return {};
    size_t size = 0;
    bool writeFailed = false;
    client.onData = [&](const char* data, size_t n) {
        // A file larger than any lyrics file is never finished: lyrics are not endless.
        size += n;
        writeFailed = size > kMaxLrcFileBytes || !WriteAll(fd, data, n);
        return !writeFailed;
    };
    const HttpResult result = client.Perform(IcsRequest(url, plan.bounds));
    client.onData = nullptr;
    bool written = result.transportOk && !writeFailed && (result.status == 200 || result.status == 206);
    written = ::close(fd) == 0 && written;
    if (!written) ::unlink(path.c_str());  // no partial lyrics stay behind
    return written ? path : std::string();
}

// The song's own lyrics, else the three web steps on one client, so that aborting it ends
// whichever step runs.
std::string FindLyrics(HttpClient& client, const LookupPlan& plan) {
    try {
        if (std::string embedded = EmbeddedLyricsFile(plan); !embedded.empty()) return embedded;
        std::string page;
        try {
            page = FetchHttpText(client, plan.searchUrl, plan.bounds);
        } catch (const HttpStatusError&) {
            return {};  // a search the service refuses finds no lyrics; the song still plays
        }
        if (page.empty()) return {};
        const std::string link = RegexFirstGroup(page, kLrcLinkPattern);
        if (link.empty() || link.find(".lrc") == std::string::npos) return {};
        if (!ProbeUrl(client, link, plan.probeTimeout)) return {};
        return Download(client, link, plan);
    } catch (const std::exception&) {
        return {};
    }
}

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

struct TLyricsLookup::Worker {
    quint64 id = 0;
    std::shared_ptr<HttpClient> client;
    std::thread thread;
};

TLyricsLookup::TLyricsLookup(QObject* parent) : QObject(parent) {}

TLyricsLookup::~TLyricsLookup() {
    for (const auto& worker : workers_) worker->client->Abort();
    for (const auto& worker : workers_) worker->thread.join();
}

std::string TLyricsLookup::FindLyricsOnWeb(const std::string& songFileName) const {
    HttpClient client;
    return FindLyrics(
        client,
        {{}, LyricsSearchUrl(DefaultHosts(), LyricsSearchWord(songFileName)), GetTempFolder(), ProbeTimeout, Bounds});
}

quint64 TLyricsLookup::Start(const std::string& songFileName, const std::string& songPath) {
    const LookupPlan plan{songPath, LyricsSearchUrl(DefaultHosts(), LyricsSearchWord(songFileName)), GetTempFolder(),
                          ProbeTimeout, Bounds};
    auto worker = std::make_unique<Worker>();
    worker->id = ++lastId_;
    worker->client = std::make_shared<HttpClient>();
    // The worker holds values only; its answer comes back through this object's event queue.
    worker->thread = std::thread([this, id = worker->id, client = worker->client, plan] {
        const QString path = QString::fromStdString(FindLyrics(*client, plan));
        QMetaObject::invokeMethod(
            this, [this, id, path] { Deliver(id, path); }, Qt::QueuedConnection);
    });
    workers_.push_back(std::move(worker));
    return lastId_;
}

void TLyricsLookup::Deliver(quint64 id, const QString& lyricsPath) {
    const auto it = std::find_if(workers_.begin(), workers_.end(), [id](const auto& w) { return w->id == id; });
    if (it != workers_.end()) {
        (*it)->thread.join();  // it posted this answer as its last act
        workers_.erase(it);
    }
    emit finished(id, lyricsPath);
}
