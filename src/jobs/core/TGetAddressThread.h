#pragma once
// The address lookup of a job made from a chart row: asks the service for the song in the job's
// format, collects the source pages it lists and takes the download link from each. The candidates
// reach the job in the lookup's closing step on the main thread, then WM_ADDRESS_DONE follows.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jobs/core/JobWorkerLink.h"
#include "platform/TThread.h"
#include "service/SongSearchInfo.h"

// The song's query address: every "m?tn=" of its search link becomes "m?f=ms&tn=", then "&lm="
// and the song type follow.
std::string AddressQueryUrl(const std::string& searchUrl, int songType);

// Fetches the query page and the source pages; the candidates in page order. A source page that
// cannot be fetched keeps its own address; one without the "歌曲名：" link gives an empty line.
std::vector<std::string> FetchCandidateAddresses(const std::string& searchUrl, int songType);

class TGetAddressThread : public TThread {
public:
    TGetAddressThread(TSongRow entry, int32_t slot, uint64_t jobSerial, std::shared_ptr<JobWorkerLink> link);
    bool ResolveAddresses();

protected:
    void Execute() override;

private:
    // Runs on the main thread with the job, while the job that started this lookup still exists.
    template <class Fn>
    void Step(Fn&& fn);
    void AddLog(const std::string& text, int image);

    TSongRow Entry;
    int32_t Slot;
    uint64_t serial_;
    std::shared_ptr<JobWorkerLink> link_;
    std::string searchUrl_;
    int songType_;
    JobWorkerCount count_;
};
