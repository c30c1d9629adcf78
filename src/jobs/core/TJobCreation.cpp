/*
 * Turns chosen songs into jobs, but only for rows that have no job yet. When no search row needs
 * its song page read, the jobs are made at once. Otherwise the whole batch is marked in
 * converting_, the pages are read on a worker, and the jobs are made when the answer arrives on
 * this object's thread. During the read, converting_ keeps a second AddJobs for the same rows from
 * adding anything.
 */
#include "jobs/core/TJobCreation.h"

#include <QString>

#include "jobs/core/SongPageAddress.h"
#include "jobs/core/TJobList.h"
#include "platform/RunOnWorker.h"

namespace {

bool NeedsSongPage(const TChosenSong& chosen) {
    const auto& addresses = chosen.song->Addresses;
    return addresses.size() == 1 && IsSongPageAddress(addresses.front());
}

}  // namespace

TJobCreation::TJobCreation(TJobList* jobs, QObject* parent) : QObject(parent), jobs_(jobs) {}

bool TJobCreation::RowHasJob(uint64_t identity) const {
    return converting_.count(identity) > 0 || jobs_->RowHasJob(identity);
}

void TJobCreation::AddJobs(const std::vector<TChosenSong>& songs, bool fromSearch, int formatItem) {
    std::vector<TChosenSong> fresh;
    for (const TChosenSong& chosen : songs)
        if (chosen.song && !RowHasJob(chosen.identity)) fresh.push_back(chosen);
    std::vector<std::string> pages;
    if (fromSearch)
        for (const TChosenSong& chosen : fresh)
            pages.push_back(NeedsSongPage(chosen) ? chosen.song->Addresses.front() : std::string());
    const bool anyPage = std::any_of(pages.begin(), pages.end(), [](const std::string& p) { return !p.empty(); });
    if (!anyPage) {
        AddJobsNow(fresh, fromSearch, formatItem);
        return;
    }
    // Every song of the batch is marked, not only those with pages, because the whole batch waits
    // for the read.
    for (const TChosenSong& chosen : fresh) converting_.insert(chosen.identity);
    RunOnWorker(
        this,
        [pages] {
            std::vector<std::string> files;
            // An empty entry stays empty, so files keeps the same indices as fresh.
            for (const std::string& page : pages) files.push_back(page.empty() ? page : AddressFromSongPage(page));
            return files;
        },
        [this, fresh, formatItem](const std::vector<std::string>& files) {
            // The marks go before the jobs are made, so from here on the list's own RowHasJob
            // check decides.
            for (const TChosenSong& chosen : fresh) converting_.erase(chosen.identity);
            AddConvertedJobs(fresh, files, formatItem);
            emit songPagesRead();
        });
}

void TJobCreation::AddConvertedJobs(const std::vector<TChosenSong>& songs, const std::vector<std::string>& files,
                                    int formatItem) {
    std::vector<TChosenSong> ready;
    for (size_t i = 0; i < songs.size(); ++i) {
        if (!NeedsSongPage(songs[i])) {
            ready.push_back(songs[i]);
        } else if (files[i].empty()) {
            // The jobs gathered so far are made first, which keeps the batch order. The song whose
            // page gave no address gets no job, only the status message.
            AddJobsNow(std::exchange(ready, {}), true, formatItem);
            emit statusChanged(QStringLiteral("转换地址出错，任务创建失败。"));
        } else {
            // The file address named by the page becomes the song's only address, which AddJob
            // requires of a search job.
            songs[i].song->Addresses.front() = files[i];
            ready.push_back(songs[i]);
        }
    }
    AddJobsNow(ready, true, formatItem);
}

void TJobCreation::AddJobsNow(const std::vector<TChosenSong>& songs, bool fromSearch, int formatItem) {
    for (const TChosenSong& chosen : songs) {
        // Skips a row that got a job while its page was being read.
        if (jobs_->RowHasJob(chosen.identity)) continue;
        std::string refusal;
        if (!jobs_->AddJob(chosen.song, chosen.identity, fromSearch, formatItem, refusal))
            emit statusChanged(QString::fromStdString(refusal));
    }
}
