/*
 * Runs one keyword search. Start checks the keyword and clears the results on the calling thread.
 * A worker then rewrites the rules file, reads the search pattern, and fetches and parses the page
 * into an Outcome. Finish turns the Outcome into a message, a status or the filled model.
 * searching_ is set by Start and cleared only by End, which every exit of Start and Finish calls,
 * so a second Start is refused until the worker's result has been handled.
 */
#include "lists/core/SearchController.h"

#include <exception>

#include "lists/core/RulesFile.h"
#include "platform/RunOnWorker.h"
#include "lists/core/SearchParse.h"
#include "service/TextTrim.h"
#include "platform/IniFile.h"
#include "service/SiteRules.h"
#include "service/WebHelpers.h"

namespace {
// A rules file of the user's never serves the search: the built-in rules replace it.
std::string ReadSearchPattern(const std::string& rules, const ServiceHosts& hosts) {
    // The lock covers the write, the read and the delete, so a chart load using the same file
    // cannot replace or delete it in between.
    RulesFileUse use(RulesFileMutex());
    WriteBuiltInRules(rules, hosts);
    // A missing key yields the empty default, which stops the search before any fetch.
    const std::string pattern = IniFile(rules).ReadString("SearchEx", "Ex", "");
    DeletePath(rules, false);
    return pattern;
}
}  // namespace

SearchController::SearchController(SongListModel* results, QObject* parent) : QObject(parent), results_(results) {}

void SearchController::End() {
    searching_ = false;
    emit searchingChanged(false);
}

void SearchController::Start(const QString& typed, int typeItem) {
    if (searching_) return;
    searching_ = true;
    emit searchingChanged(true);

    // Blanks are trimmed first, so a keyword of only blanks counts as empty.
    const std::string keyword = TrimBlanks(typed.toStdString());
    if (keyword.empty()) {
        emit messageRequested(QStringLiteral("关键字不能为空。"));
        End();
        return;
    }
    emit statusChanged(QStringLiteral("正在搜索，请稍候..."));

    // The list shows no rows of the last search while this one runs.
    results_->Clear();
    const ServiceHosts hosts = DefaultHosts();
    const std::string url = SearchPageUrl(hosts, keyword, FormatFilterOfItem(typeItem));
    RunOnWorker(
        this,
        [url, hosts, rules = RulesFilePath()] {
            Outcome outcome;
            try {
                // Only this step's failure becomes a message box. Fetch and parse failures end as
                // statuses instead.
                outcome.pattern = ReadSearchPattern(rules, hosts);
            } catch (const std::exception& e) {
                outcome.error = e.what();
                return outcome;
            }
            // No pattern: nothing is fetched, and Finish reports the unknown-cause failure.
            if (outcome.pattern.empty()) return outcome;
            std::string page;
            try {
                // Any throw from the fetch counts as an empty page, which Finish reports as
                // "搜索失败。".
                page = FetchPageText(url);
            } catch (...) {
                page.clear();
            }
            outcome.pageArrived = !page.empty();
            try {
                if (outcome.pageArrived) ParseSearchPage(outcome.pattern, page, outcome.rows);
            } catch (const std::exception&) {
                // a pattern the engine refuses gives the rows found so far
            }
            return outcome;
        },
        [this](const Outcome& outcome) { Finish(outcome); });
}

void SearchController::Finish(const Outcome& outcome) {
    if (!outcome.error.empty()) {
        emit messageRequested(QString::fromStdString(outcome.error));
        End();
        return;
    }
    if (outcome.pattern.empty()) {
        emit statusChanged(QStringLiteral("搜索失败，原因未知。"));
        End();
        return;
    }
    // With no rows, pageArrived tells "nothing matched" apart from "the page never came".
    if (outcome.rows.Count() == 0) {
        emit statusChanged(outcome.pageArrived ? QStringLiteral("没有找到相关歌曲。") : QStringLiteral("搜索失败。"));
        End();
        return;
    }
    // The model is filled before the count status, so the status follows the rows on screen.
    results_->SetSongs(outcome.rows);
    emit resultsShown();
    emit statusChanged(QStringLiteral("找到 %1 首歌曲。").arg(outcome.rows.Count()));
    End();
}
