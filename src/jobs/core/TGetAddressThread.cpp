/*
 * Finds a chart job's download addresses on its own worker thread. It builds the query address,
 * reads the list page and then each source page, and hands the candidates to the job in one
 * synchronized step. That step sets ResolveDone, and only after it does Execute post
 * WM_ADDRESS_DONE with the slot and a failure flag: 0 when candidates were found, 1 when none
 * were. The thread frees itself when it ends.
 */
#include "jobs/core/TGetAddressThread.h"

#include <QString>

#include "jobs/core/JobWorkerLink.h"
#include "jobs/core/TJobList.h"
#include "service/SiteRules.h"
#include "service/WebHelpers.h"

std::string AddressQueryUrl(const std::string& searchUrl, int songType) {
    return RegexReplaceAll(searchUrl, R"((m\?tn=)+?)", "m?f=ms&tn=") + "&lm=" + std::to_string(songType);
}

std::vector<std::string> FetchCandidateAddresses(const std::string& searchUrl, int songType) {
    TSongSearchInfo found;
    CollectAddresses(found, FetchPageText(AddressQueryUrl(searchUrl, songType)), kSourceListPattern);
    for (std::string& address : found.Addresses) {
        const std::string page = FetchPageText(address);
        // A source page that came back empty keeps its own address; any other page is replaced by
        // the pattern's first group, which can be empty.
        if (!page.empty()) address = RegexFirstGroup(page, kSongPagePattern);
    }
    return std::move(found.Addresses);
}

TGetAddressThread::TGetAddressThread(TSongRow entry, int32_t slot, uint64_t jobSerial,
                                     std::shared_ptr<JobWorkerLink> link)
    : Entry(std::move(entry)),
      Slot(slot),
      serial_(jobSerial),
      link_(std::move(link)),
      searchUrl_(Entry->SearchUrl),
      songType_(Entry->Type) {
    FreeOnTerminate = true;
}

template <class Fn>
void TGetAddressThread::Step(Fn&& fn) {
    Synchronize([&] {
        TJobList* list = link_->List();
        TJob* job = list ? list->JobAt(Slot) : nullptr;
        // While the lookup ran, the slot may have been released and given to a new job; that job's
        // serial differs, so the step is dropped.
        if (job && job->Serial == serial_) fn(*job);
    });
}

void TGetAddressThread::AddLog(const std::string& text, int image) {
    Step([&](TJob& job) { job.AddLog(text, image); });
}

bool TGetAddressThread::ResolveAddresses() {
    AddLog("正在获取下载地址...", jiClock);
    std::vector<std::string> candidates = FetchCandidateAddresses(searchUrl_, songType_);
    const bool found = !candidates.empty();
    Step([&](TJob& job) {
        job.Entry->Addresses = std::move(candidates);
        if (found)
            job.AddLog(QString::asprintf("下载地址获取成功，共取得：%d个下载地址",
                                         static_cast<int>(job.Entry->Addresses.size()))
                           .toStdString(),
                       jiInfo);
        else
            job.AddLog("获取下载地址失败！", jiError);
        // Set in the same step that hands over the addresses, so OnAddressDone can tell this
        // lookup's message from one whose step never reached the job.
        job.ResolveDone = true;
    });
    return found;
}

void TGetAddressThread::Execute() {
    const bool found = ResolveAddresses();
    link_->Post(WM_ADDRESS_DONE, Slot, found ? 0 : 1);
}
