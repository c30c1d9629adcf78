#include "lists/TSerSpThread.h"

#include "lists/TSearchPart.h"
#include "service/WebHelpers.h"

void TSerSpThread::Execute() {
    PageText.clear();
    try {
        PageText = FetchPageText(SearchPageUrl(Hosts, Keyword, Filter));
    } catch (...) {
        PageText.clear();
    }
    if (!PageText.empty())
        Synchronize([this] {
            if (Parser) Parser->SearchParse(PageText, Pattern);
        });
    // Posted from the main thread, where the receiver is known to be alive. WParam tells whether a
    // page arrived, so "nothing found" and "the search failed" read differently.
    const intptr_t pageArrived = PageText.empty() ? 0 : 1;
    Synchronize([this, pageArrived] {
        if (NotifyWindow) PostWindowMessage(NotifyWindow, WM_SEARCH_DONE, pageArrived, 0);
    });
}
