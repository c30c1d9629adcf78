#pragma once
// A request made on the window's thread: the transfer runs on a worker while this thread keeps
// dispatching events, so timers and commands go on during the wait.
#include <chrono>
#include <optional>
#include <string>

#include "platform/HttpClient.h"
#include "service/FetchBounds.h"

// The request of the HTTP client the lyrics lookup and FetchHttpText speak with: its agent and
// accept header, HTTP/1.0, at most five location changes, within `bounds`.
HttpRequest IcsRequest(const std::string& url, const FetchBounds& bounds = {});

// nullopt when `limit` passed first or the event loop was told to end; the transfer is then
// aborted. Off the application's thread (or without one) the request simply runs here.
std::optional<HttpResult> PerformWhileDispatching(HttpClient& client, const HttpRequest& request,
                                                  std::optional<std::chrono::milliseconds> limit = std::nullopt);
