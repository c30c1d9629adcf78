#pragma once
// Stateless fetch, pattern and file helpers used from any thread. Empty text is the failure value.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include "service/FetchBounds.h"
#include "service/SongSearchInfo.h"

class HttpClient;
class RegExprBudget;

// GET with the "htmlcopy 0.4b" agent, no proxy, redirects followed; the body decoded from GBK to
// UTF-8. Empty on any failure and when a bound is hit; a transfer that breaks off otherwise gives
// what arrived.
std::string FetchPageText(const std::string& url, const FetchBounds& bounds = kPageBounds);

// Raised by FetchHttpText for statuses of 400 and above other than 401 and 407.
class HttpStatusError : public std::runtime_error {
public:
    HttpStatusError(int status, const std::string& reason);
    int Status;
    std::string Reason;
};
// GET with the ICS agent, HTTP/1.0; the body (decoded, cut at the first NUL) when the status is 200,
// empty when a bound is hit. It blocks until the answer is in: call it on a worker. The second
// form runs on the caller's client, so another thread can abort it.
std::string FetchHttpText(const std::string& url, const FetchBounds& bounds = kLyricsBounds);
std::string FetchHttpText(HttpClient& client, const std::string& url, const FetchBounds& bounds = kLyricsBounds);

// Pattern helpers. Those that read a page (RegexFirstGroup, CollectAddresses) spend at most a
// page's RegExprBudget on it; ParseChartRows spends the budget it is given (one per page, shared
// by every pass over the page) and keeps the rows found when it runs out.
std::string RegexFirstGroup(const std::string& text, const std::string& pattern);
std::string RegexSecondGroup(const std::string& pattern, const std::string& text, RegExprBudget* budget = nullptr);
std::string RegexReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement);
void CollectAddresses(TSongSearchInfo& row, const std::string& text, const std::string& pattern);
bool ParseChartRows(const std::string& pattern, const std::string& page, TSongSInfo& list,
                    const std::string& singerPattern, int linkGroup, int titleGroup, int singerGroup,
                    RegExprBudget& budget);
std::string CleanHtmlText(const std::string& text);

std::string GetTempFolder();
std::string AppendBackslash(const std::string& path);  // appends "/" here
bool DeletePath(const std::string& path, bool toRecycleBin);
// Something (a file, a folder, a link's target) is at `path`; false for "" and on any error.
bool FileExists(const std::string& path);
bool IsFileInUse(const std::string& path);
std::string SongTypeExtension(int type);
std::string RandomLetters(int count);

using TVersionBlock = std::array<uint32_t, 11>;
// Reads the version record the build embeds in the executable; leaves the block unchanged when none.
void GetFileVersion(const std::string& path, TVersionBlock& block);
