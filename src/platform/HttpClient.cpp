/*
 * Runs one HTTP request over libcurl, follows redirects itself and reports how the exchange ended.
 * Perform creates an easy and a multi handle and publishes the multi handle under Impl's mutex, so
 * Abort and SetHold on other threads can wake its poll. It shares an Exchange with the header and
 * body callbacks, which fill the HttpResult or hand the final body to onData. Each redirect hop
 * reruns the multi loop with the total time still left. The outcome is then checked in a fixed
 * order: abort, body ceiling, total time, transport error, final response, redirect limit, next
 * location.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/TextCodec.h"

namespace {

constexpr const char* kHtmlCopyAgent = "htmlcopy 0.4b";
constexpr const char* kIcsAgent = "Mozilla/4.0 (compatible; ICS)";
constexpr const char* kIcsAccept = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
constexpr long kReceiveBufferBytes = 256 * 1024;
constexpr long long kMaxReserveBytes = 64LL * 1024 * 1024;  // an announced length is not trusted beyond this
// Longest wait in curl_multi_poll before the loop rechecks abort and hold; Wake cuts it short.
constexpr int kPollTimeoutMs = 1000;
// libcurl's time-out may fire a little before the deadline it stands for (its clock is read once
// per step); a time-out this close to the deadline is the deadline's.
constexpr std::chrono::milliseconds kDeadlineSlack{100};

// curl_global_init must not run concurrently, so the first client constructed runs it once for the
// process.
void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Header lines are not NUL-terminated, so the length is checked before comparing; header names
// match without regard to case.
bool StartsWithNoCase(const char* line, size_t size, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return size >= n && strncasecmp(line, prefix, n) == 0;
}

// Strips blanks and tabs at both ends, and the CR/LF that ends each header line.
std::string TrimLine(const char* begin, const char* end) {
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    while (end > begin && (end[-1] == '\r' || end[-1] == '\n' || end[-1] == ' ' || end[-1] == '\t')) --end;
    return std::string(begin, end);
}

// A location taken from a response may carry raw bytes (the service is a GBK peer); libcurl wants
// them percent-encoded. Everything else of the address stays as it came.
std::string EscapeRawBytes(const std::string& url) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (unsigned char c : url) {
        // Controls, the space, DEL and every byte from 0x80 up become %XX, so a raw byte 0xB0
        // becomes "%B0"; '%' itself stays, so an already escaped location passes unchanged.
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string TotalTimeText(long totalTimeoutMs) {
    return "no complete answer within the total time-out of " + std::to_string(totalTimeoutMs) + " ms";
}

// 300 and 304 are not followed; such a response counts as final even with a location.
bool IsRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// State other threads touch: the flags are atomic, and multi is read only under multiMutex, so
// Wake never uses a handle Perform has already cleaned up.
struct HttpClient::Impl {
    std::mutex multiMutex;  // guards `multi` against Abort/SetHold from other threads
    CURLM* multi = nullptr;
    std::atomic<bool> aborted{false};
    std::atomic<bool> hold{false};

    // curl_multi_wakeup interrupts the curl_multi_poll in Perform, so Abort and SetHold act at
    // once instead of after up to kPollTimeoutMs.
    void Wake() {
        std::lock_guard lock(multiMutex);
        if (multi) curl_multi_wakeup(multi);
    }
};

namespace {

// State of one request/response exchange (one hop of a redirect chain).
struct Exchange {
    HttpClient* client = nullptr;
    const std::atomic<bool>* aborted = nullptr;
    const std::atomic<bool>* hold = nullptr;
    HttpResult* result = nullptr;
    int status = 0;
    std::string reason;
    // -1 until a valid Content-Length arrives; reset at each status line.
    long long length = -1;
    std::string contentRange;
    bool hasLocation = false;
    bool isRedirect = false;   // known once the headers are complete
    bool refusedData = false;  // onData returned false
    // Set by Perform's loop and by OnBody when it returns the pause code, so the loop knows a
    // resume is due.
    bool paused = false;
    long long maxBodyBytes = 0;  // 0: no ceiling
    long long bodyBytes = 0;     // of the final response so far
    bool bodyTooLarge = false;
};

// Called by libcurl for each header line of every response, interim and redirect ones included;
// the blank line ending a response's headers is where the final response is recognised and
// reported.
size_t OnHeader(char* line, size_t, size_t size, void* user) {
    auto& x = *static_cast<Exchange*>(user);
    if (StartsWithNoCase(line, size, "HTTP/")) {
        // A new response begins (an interim 1xx may come first).
        const char* end = line + size;
        const char* p = static_cast<const char*>(std::memchr(line, ' ', size));
        // For "HTTP/1.1 200 OK", atoi reads 200 after the first blank and the reason "OK" comes
        // after the second; "HTTP/1.1 204" with no reason gives an empty reason.
        x.status = p ? std::atoi(p + 1) : 0;
        const char* r =
            p ? static_cast<const char*>(std::memchr(p + 1, ' ', static_cast<size_t>(end - p - 1))) : nullptr;
        x.reason = r ? TrimLine(r + 1, end) : std::string();
        x.length = -1;
        x.contentRange.clear();
        x.hasLocation = false;
    } else if (StartsWithNoCase(line, size, "content-length:")) {
        const std::string value = TrimLine(line + 15, line + size);
        char* endp = nullptr;
        const long long n = std::strtoll(value.c_str(), &endp, 10);
        // The whole trimmed value must be a non-negative decimal: "12abc", an empty value or "-5"
        // leave the length at -1.
        x.length = (endp && *endp == '\0' && !value.empty() && n >= 0) ? n : -1;
    } else if (StartsWithNoCase(line, size, "content-range:")) {
        x.contentRange = TrimLine(line + 14, line + size);
    } else if (StartsWithNoCase(line, size, "location:")) {
        // A Location header with an empty value does not make the response a redirect.
        x.hasLocation = !TrimLine(line + 9, line + size).empty();
    } else if (TrimLine(line, line + size).empty()) {
        // The blank line after an interim 100 Continue leaves the result untouched; the real
        // status line follows.
        if (x.status >= 100 && x.status < 200) return size;
        // A redirect needs both, so a 302 without Location is delivered as the final response.
        x.isRedirect = x.hasLocation && IsRedirectStatus(x.status);
        x.result->status = x.status;
        x.result->reason = x.reason;
        x.result->contentLength = x.length;
        if (!x.isRedirect) {
            // With no Content-Length the minimum is -1 and nothing is reserved; an announced 1 GiB
            // reserves at most 64 MiB, or maxBodyBytes if smaller.
            long long reserve = std::min(x.length, kMaxReserveBytes);
            if (x.maxBodyBytes > 0) reserve = std::min(reserve, x.maxBodyBytes);
            if (reserve > 0 && !x.client->onData) x.result->body.reserve(static_cast<size_t>(reserve));
            // Content-Range is handed over before onDocBegin, and neither is called for a
            // redirect.
            if (x.client->onContentRange && !x.contentRange.empty()) x.client->onContentRange(x.contentRange);
            if (x.client->onDocBegin) x.client->onDocBegin(x.status, x.reason, x.length);
        }
    }
    return size;
}

// Called by libcurl with each body chunk; returning 0 makes libcurl end the transfer with a write
// error, and the flags set here tell Perform which cause it was.
size_t OnBody(char* data, size_t, size_t size, void* user) {
    auto& x = *static_cast<Exchange*>(user);
    if (x.isRedirect) return size;  // the body of a followed redirect is nobody's business
    if (*x.aborted) return 0;
    // Checked before counting, so a chunk held back now and delivered again on resume is counted
    // once.
    if (*x.hold) {
        x.paused = true;
        return CURL_WRITEFUNC_PAUSE;  // libcurl keeps this chunk and hands it over again on resume
    }
    x.bodyBytes += static_cast<long long>(size);
    // With maxBodyBytes 1000 and chunks of 600, the second brings the count to 1200 and ends the
    // transfer; the first 600 bytes were already delivered, so the body is partial.
    if (x.maxBodyBytes > 0 && x.bodyBytes > x.maxBodyBytes) {
        x.bodyTooLarge = true;
        return 0;
    }
    if (x.client->onData) {
        if (!x.client->onData(data, size)) {
            x.refusedData = true;
            return 0;
        }
    } else {
        x.result->body.append(data, size);
    }
    return size;
}

}  // namespace

namespace {

std::mutex& ProxyMutex() {
    static std::mutex mutex;
    return mutex;
}

HttpProxy& ProxySetting() {
    static HttpProxy proxy;
    return proxy;
}

// Copies the setting under the lock, so each Perform reads one consistent proxy even while
// SetProxy runs.
HttpProxy CurrentProxy() {
    std::lock_guard lock(ProxyMutex());
    return ProxySetting();
}

// The user's proxy for every address (even loopback), or none at all: an empty proxy switches off
// the environment's, and "*" bypasses whatever remains.
void UseProxy(CURL* easy, const HttpProxy& proxy) {
    if (!proxy.use || proxy.host.empty()) {
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        return;
    }
    constexpr std::string_view kSocks = "socks5://";
    const bool socks = proxy.host.compare(0, kSocks.size(), kSocks) == 0;
    const std::string host = socks ? proxy.host.substr(kSocks.size()) : proxy.host;
    const std::string address = (socks ? "socks5h://" : "http://") + host + ":" + std::to_string(proxy.port);
    // libcurl copies string options, so the local address may go out of scope on return.
    curl_easy_setopt(easy, CURLOPT_PROXY, address.c_str());
    // An empty no-proxy list sends loopback addresses through the proxy too.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    if (proxy.needPassword) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy.userName.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
    }
}

}  // namespace

void HttpClient::SetProxy(const HttpProxy& proxy) {
    std::lock_guard lock(ProxyMutex());
    ProxySetting() = proxy;
}

HttpClient::HttpClient() : d(std::make_unique<Impl>()) {
    GlobalInitOnce();
}

HttpClient::~HttpClient() = default;

void HttpClient::Abort() {
    d->aborted = true;
    d->Wake();
}

void HttpClient::SetHold(bool hold) {
    d->hold = hold;
    d->Wake();
}

HttpResult HttpClient::Perform(const HttpRequest& request) {
    HttpResult result;
    // Once aborted a client stays aborted: nothing is connected.
    if (d->aborted) {
        result.aborted = true;
        result.error = "aborted";
        return result;
    }

    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    {
        // Published before any transfer, so Abort and SetHold from another thread can wake this
        // Perform's poll.
        std::lock_guard lock(d->multiMutex);
        d->multi = multi;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    // The callbacks reach the result and the client's hooks through x, which lives on this stack
    // until every transfer has ended.
    Exchange x;
    x.client = this;
    x.aborted = &d->aborted;
    x.hold = &d->hold;
    x.result = &result;
    x.maxBodyBytes = request.maxBodyBytes;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(request.totalTimeoutMs);

    // Keeps libcurl from using signals, as it must when it runs on a thread of its own.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    UseProxy(easy, CurrentProxy());
    // Applies to the first address and to each location followed, since every hop sets CURLOPT_URL
    // again.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // followed here, so each location is seen
    curl_easy_setopt(easy, CURLOPT_USERAGENT,
                     request.agent == HttpRequest::Agent::HtmlCopy ? kHtmlCopyAgent : kIcsAgent);
    curl_slist* headers = nullptr;
    if (request.agent == HttpRequest::Agent::Ics) headers = curl_slist_append(headers, kIcsAccept);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, request.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    // A negative resumeFrom is sent as "0-", and only when rangeFromZero asks for a range at all.
    const std::string range = std::to_string(std::max(0LL, request.resumeFrom)) + "-";
    if (request.resumeFrom > 0 || request.rangeFromZero) curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
    if (request.head) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    if (request.lowSpeedSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, request.lowSpeedSeconds);
    }
    // A body announced larger than the ceiling is refused before it comes; one that is not
    // announced is counted as it arrives (OnBody). HEAD asks for no body, whatever its length.
    if (request.maxBodyBytes > 0 && !request.head)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &x);

    // Only the first address goes through EncodeUrlForService; locations taken from responses are
    // escaped byte by byte below.
    std::string url = EncodeUrlForService(request.url);
    // redirects counts the locations followed so far: with maxRedirects 5 the sixth redirect
    // response ends with an error, with 0 the first one does.
    for (int redirects = 0;; ++redirects) {
        // Per-hop state is reset here; reason, length and hasLocation are reset by the next status
        // line instead.
        errorText[0] = '\0';
        x.isRedirect = false;
        x.paused = false;
        x.status = 0;
        x.bodyBytes = 0;
        if (request.totalTimeoutMs > 0) {
            // Each hop of a redirect chain is a transfer of its own: it gets what is left.
            const long long left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                result.boundHit = HttpResult::Bound::TotalTime;
                result.error = TotalTimeText(request.totalTimeoutMs);
                break;
            }
            // With a total of 10000 ms and 7000 ms spent on the first hop, the second hop gets
            // 3000 ms.
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
        }
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // The same easy handle is added for each hop and removed after it.
        curl_multi_add_handle(multi, easy);

        int running = 1;
        // Abort ends the loop even while the transfer is running, and the handle is then removed
        // mid-transfer.
        while (!d->aborted) {
            if (d->hold && !x.paused) {
                curl_easy_pause(easy, CURLPAUSE_RECV);
                x.paused = true;
            } else if (!d->hold && x.paused) {
                x.paused = false;
                curl_easy_pause(easy, CURLPAUSE_CONT);  // may deliver the kept chunk right here
            }
            curl_multi_perform(multi, &running);
            if (!running) break;
            // Sleeps until there is socket activity, kPollTimeoutMs passes or Wake is called.
            curl_multi_poll(multi, nullptr, 0, kPollTimeoutMs, nullptr);
        }

        CURLcode code = CURLE_OK;
        int queued = 0;
        // Drains every message; a transfer cut short by abort leaves no DONE message, and code
        // stays CURLE_OK.
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
            if (msg->msg == CURLMSG_DONE) code = msg->data.result;
        curl_multi_remove_handle(multi, easy);

        // Checked before the code, because callbacks that return 0 make libcurl report a write
        // error.
        if (d->aborted || x.refusedData) {
            result.aborted = true;
            result.error = "aborted";
            break;
        }
        // Covers both a length announced above CURLOPT_MAXFILESIZE_LARGE and a body counted past
        // the ceiling in OnBody.
        if (x.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            result.boundHit = HttpResult::Bound::BodySize;
            result.error = "body larger than the ceiling of " + std::to_string(request.maxBodyBytes) + " bytes";
            break;
        }
        // A time-out counts as the total deadline only when it fires within kDeadlineSlack of it;
        // an earlier one, such as the low-speed limit, falls through as a transport error.
        if (code == CURLE_OPERATION_TIMEDOUT && request.totalTimeoutMs > 0 &&
            Clock::now() + kDeadlineSlack >= deadline) {
            result.boundHit = HttpResult::Bound::TotalTime;
            result.error = TotalTimeText(request.totalTimeoutMs);
            break;
        }
        if (code != CURLE_OK) {
            // libcurl's detailed message if it wrote one during this hop, else the generic text
            // for the code.
            result.error = errorText[0] ? errorText : curl_easy_strerror(code);
            break;
        }
        // Any final response is transport success, whatever its status, a 404 included.
        if (!x.isRedirect) {
            result.transportOk = true;
            break;
        }
        if (redirects >= request.maxRedirects) {
            result.error = "too many redirects (more than " + std::to_string(request.maxRedirects) + ")";
            break;
        }
        char* next = nullptr;
        // With following switched off, libcurl still works out the target, resolving a relative
        // location against the current address.
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &next);
        if (!next) {
            result.error = "redirect without a usable location";
            break;
        }
        url = EscapeRawBytes(next);
        if (onRedirect) onRedirect(url);
    }

    {
        // Unpublished under the lock before cleanup, so a concurrent Wake never touches a freed
        // multi handle.
        std::lock_guard lock(d->multiMutex);
        d->multi = nullptr;
    }
    curl_multi_cleanup(multi);
    curl_easy_cleanup(easy);
    // The header list is freed only now, since every hop uses it.
    curl_slist_free_all(headers);
    return result;
}
