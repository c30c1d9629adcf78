#pragma once
// The keyword search worker: fetches the result page, has it parsed on the main thread and posts
// WM_SEARCH_DONE when its work is over, whether or not anything was found.
#include <QPointer>
#include <string>
#include "platform/TThread.h"
#include "platform/WindowMessage.h"
#include "service/SiteRules.h"

constexpr int WM_SEARCH_DONE = WM_USER + 103;

class TSearchPart;

class TSerSpThread : public TThread {
public:
    std::string PageText;
    std::string Filter;          // "lm=0" ... or empty
    std::string Pattern;         // the search-row pattern
    ServiceHosts Hosts;          // the search address is built from these
    std::string Keyword;         // trimmed
    QPointer<QObject> NotifyWindow;
    QPointer<TSearchPart> Parser;   // parses the page on the main thread
protected:
    void Execute() override;
};
