#include "service/WebHelpers.h"

#include "platform/HttpClient.h"
#include "platform/TextCodec.h"
#include "service/IcsRequest.h"

std::string FetchPageText(const std::string& url, const FetchBounds& bounds) {
    if (url.empty()) return {};
    HttpClient client;
    bool documentBegan = false;
    client.onDocBegin = [&](int, const std::string&, long long) { documentBegan = true; };
    HttpRequest request;
    request.url = url;
    request.agent = HttpRequest::Agent::HtmlCopy;
    request.totalTimeoutMs = bounds.totalTimeoutMs;
    request.maxBodyBytes = bounds.maxBodyBytes;
    const HttpResult result = client.Perform(request);
    // Whatever status the server gave, its body is the page; a transfer that broke off keeps
    // what arrived. No response at all (refused, unknown host, too many redirects) is a failure,
    // and so is a page cut short by a bound: part of an endless or crawling page is no page.
    if (!documentBegan || result.boundHit != HttpResult::Bound::None) return {};
    return Gb18030ToUtf8(result.body);
}

HttpStatusError::HttpStatusError(int status, const std::string& reason)
    : std::runtime_error(reason + " (" + std::to_string(status) + ")"), Status(status), Reason(reason) {}

std::string FetchHttpText(const std::string& url, const FetchBounds& bounds) {
    HttpClient client;
    return FetchHttpText(client, url, bounds);
}

std::string FetchHttpText(HttpClient& client, const std::string& url, const FetchBounds& bounds) {
    if (url.empty()) return {};
    const HttpResult result = client.Perform(IcsRequest(url, bounds));
    if (result.status >= 400 && result.status != 401 && result.status != 407)
        throw HttpStatusError(result.status, result.reason);
    if (!result.transportOk || result.status != 200) return {};
    const size_t nul = result.body.find('\0');
    return Gb18030ToUtf8(std::string_view(result.body).substr(0, nul));
}
