/*
 * Builds the client request for an address: ICS agent, HTTP/1.0, up to five redirects, and the
 * caller's time and size bounds.
 */
#include "service/IcsRequest.h"

HttpRequest IcsRequest(const std::string& url, const FetchBounds& bounds) {
    HttpRequest request;
    request.url = url;
    request.agent = HttpRequest::Agent::Ics;
    request.http10 = true;
    request.maxRedirects = 5;
    request.totalTimeoutMs = bounds.totalTimeoutMs;
    request.maxBodyBytes = bounds.maxBodyBytes;
    return request;
}
