/*
 * Serves one song file under a mirror behaviour: status and redirect kinds answer without opening
 * the file, the others open it once and give httplib a content provider that reads it in pieces. A
 * shared OpenFile keeps the descriptor alive as long as the provider. The sized kinds differ only
 * in a step function that says how many bytes to send from an offset, where 0 ends the response.
 * Slow and stalled bodies sleep in ticks and check the stopping flag after each one. A redirect
 * with no hops left is served as a plain file.
 */
#include "SongFiles.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include "Pages.h"
#include "TextCoding.h"

namespace {

using Kind = MirrorBehaviour::Kind;
using Clock = std::chrono::steady_clock;
// The largest piece read and written at once, and the size of the stack buffer in OpenFile::Send.
constexpr size_t kChunk = 16 * 1024;
// SlowBody divides its per-second rate by 10 to match this tick.
constexpr auto kTick = std::chrono::milliseconds(100);

// One open file per response, closed when the response is done with it.
class OpenFile {
public:
    // O_CLOEXEC keeps the descriptor out of child processes; a failed open leaves fd_ at -1, which
    // ok() reports.
    explicit OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Copies are deleted so the descriptor has a single owner; sharing goes through shared_ptr.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    bool ok() const { return fd_ >= 0; }
    // Writes `count` bytes from `offset` (fewer at the end of the file) into the sink; false when
    // nothing could be read or sending fails.
    bool Send(size_t offset, size_t count, httplib::DataSink& sink) const {
        char buffer[kChunk];
        size_t sent = 0;
        while (sent < count) {
            // pread takes an explicit offset and leaves the file position alone, so one descriptor
            // serves whatever offsets httplib asks for.
            const ssize_t got =
                ::pread(fd_, buffer, std::min(count - sent, sizeof buffer), static_cast<off_t>(offset + sent));
            // At end of file or on a read error this returns true if this call already sent bytes,
            // giving a short last piece; a call that reads nothing returns false and drops the
            // connection.
            if (got <= 0) return sent > 0;
            if (!sink.write(buffer, static_cast<size_t>(got))) return false;
            sent += static_cast<size_t>(got);
        }
        return true;
    }

private:
    int fd_;
};

// Waits one tick; false when the server is shutting down.
bool WaitTick(const std::atomic<bool>& stopping) {
    // The sleep is not cut short, so a shutdown is noticed up to one tick late.
    std::this_thread::sleep_for(kTick);
    return !stopping.load();
}

void SendError(httplib::Response& res, int status, const std::string& what) {
    res.status = status;
    res.set_content(Utf8ToGbk(ErrorPage(status, what)), "text/html; charset=gbk");
}

// The body with a length; `step` decides, per piece, how much to send (0: drop the connection).
template <typename Step>
void SizedBody(httplib::Response& res, const Song& song, std::shared_ptr<OpenFile> file, Step step) {
    res.set_header("Accept-Ranges", "bytes");
    res.set_content_provider(static_cast<size_t>(song.size), InfoOf(song.format).contentType,
                             [file, step](size_t offset, size_t length, httplib::DataSink& sink) mutable {
                                 // The piece is capped by both the length httplib asks for and the
                                 // step's answer; a step of 0 returns false, which ends the
                                 // connection before the full length is sent.
                                 const size_t count = std::min(length, step(offset));
                                 return count > 0 && file->Send(offset, count, sink);
                             });
}

void StalledBody(httplib::Response& res, const Song& song, std::shared_ptr<OpenFile> file, size_t sendFirst,
                 int seconds, const std::atomic<bool>& stopping) {
    SizedBody(res, song, file, [sendFirst, seconds, &stopping](size_t offset) -> size_t {
        // With sendFirst 40000 the pieces are 16384, 16384 and 7232; the offset is then 40000 and
        // the stall begins.
        if (offset < sendFirst) return std::min(kChunk, sendFirst - offset);
        // Nothing more: hold the connection open until the time is up, then drop it. The client
        // going away is not visible here, so the wait is bounded.
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        // Leaves early once stopping turns true, so a shutdown does not wait out the whole stall.
        while (Clock::now() < until && WaitTick(stopping)) {}
        return 0;
    });
}

void SlowBody(httplib::Response& res, const Song& song, std::shared_ptr<OpenFile> file, long long kilobytesPerSecond,
              const std::atomic<bool>& stopping) {
    // Ten ticks a second, so 100 KB/s gives 100 * 1024 / 10 = 10240 bytes per tick; a rate of 0
    // still sends 1 byte per tick.
    const size_t perTick = std::max<size_t>(1, static_cast<size_t>(kilobytesPerSecond * 1024 / 10));
    SizedBody(res, song, file, [perTick, &stopping, first = true](size_t) mutable -> size_t {
        // The first piece goes out at once; every later piece waits one tick, and a shutdown
        // during that wait ends the body.
        if (!first && !WaitTick(stopping)) return 0;
        first = false;
        return perTick;
    });
}

void BodyWithoutLength(httplib::Response& res, const Song& song, std::shared_ptr<OpenFile> file) {
    const size_t size = static_cast<size_t>(song.size);
    res.status = 200;  // a range request too: without a length there is nothing to make a 206 of
    // The client can only tell where the body ends by the connection closing.
    res.set_header("Connection", "close");
    res.set_content_provider(InfoOf(song.format).contentType, [file, size](size_t offset, httplib::DataSink& sink) {
        // The end comes from the catalogue's song.size, not from the file's length.
        if (offset >= size) {
            sink.done();
            return true;
        }
        return file->Send(offset, std::min(kChunk, size - offset), sink);
    });
}

// The whole response is read into memory and sent with an exact length, so it completes normally
// but is shorter than the song, e.g. 1000 bytes for amount 1000; a file shorter than size gives
// only what it holds.
void SmallBody(httplib::Response& res, const Song& song, const OpenFile& file, size_t size) {
    std::string body;
    httplib::DataSink collect;
    collect.write = [&body](const char* data, size_t n) {
        body.append(data, n);
        return true;
    };
    file.Send(0, size, collect);
    res.set_content(body, InfoOf(song.format).contentType);
}

}  // namespace

void ServeSongFile(httplib::Response& res, const Song& song, const MirrorBehaviour& behaviour,
                   const FileServing& serving) {
    // amount is the HTTP status to send here.
    if (behaviour.kind == Kind::Status) {
        SendError(res, static_cast<int>(behaviour.amount), "歌曲文件 " + song.id);
        return;
    }
    // amount is the number of hops before the file.
    if (behaviour.kind == Kind::Redirect) {
        ServeRedirectHop(res, song, static_cast<int>(behaviour.amount), serving);
        return;
    }
    auto file = std::make_shared<OpenFile>(song.filePath);
    if (!file->ok()) {
        SendError(res, 500, "歌曲文件 " + song.id + " 无法读取");
        return;
    }
    // Slow reads amount as a rate; Stall and Reset stop after this many bytes, and Small sends
    // only this many.
    const size_t amount = static_cast<size_t>(behaviour.amount);
    switch (behaviour.kind) {
        case Kind::Ok:
            SizedBody(res, song, file, [](size_t) { return kChunk; });
            break;
        case Kind::Slow:
            SlowBody(res, song, file, behaviour.amount, serving.stopping);
            break;
        case Kind::Stall:
            // A seconds value of 0 falls back to the server-wide stall limit.
            StalledBody(res, song, file, amount, behaviour.seconds ? behaviour.seconds : serving.stallLimitSeconds,
                        serving.stopping);
            break;
        case Kind::Reset:
            SizedBody(res, song, file,
                      [amount](size_t offset) { return offset < amount ? std::min(kChunk, amount - offset) : 0; });
            break;
        case Kind::NoLength:
            BodyWithoutLength(res, song, file);
            break;
        case Kind::Small:
            SmallBody(res, song, *file, amount);
            break;
        case Kind::Status:
        // Both were answered above; they are listed so the switch names every kind.
        case Kind::Redirect:
            break;
    }
}

void ServeRedirectHop(httplib::Response& res, const Song& song, int hopsLeft, const FileServing& serving) {
    // hopsLeft 3 redirects with 2 to the address Links builds, which the /hop route passes back
    // here, so three redirects precede the file; 0 or less serves the file with a default
    // MirrorBehaviour.
    if (hopsLeft <= 0) {
        ServeSongFile(res, song, MirrorBehaviour{}, serving);
        return;
    }
    res.set_redirect(serving.links.RedirectHop(song, hopsLeft - 1), 302);
}
