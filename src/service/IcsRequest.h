#pragma once
// The request of the HTTP client the lyrics lookup and FetchHttpText speak with. Such requests
// block their thread: they run on a worker, never on the window's thread.
#include <string>

#include "platform/HttpClient.h"
#include "service/FetchBounds.h"

// Its agent and accept header, HTTP/1.0, at most five location changes, within `bounds`.
HttpRequest IcsRequest(const std::string& url, const FetchBounds& bounds = {});
