/*
 * Hands each chosen song to the job list as a new job, skipping empty songs and rows that already
 * have one; each refusal's reason goes out as a status text.
 */
#include "jobs/TJobCreation.h"

#include <QString>

#include "jobs/core/TJobList.h"

TJobCreation::TJobCreation(TJobList* jobs, QObject* parent) : QObject(parent), jobs_(jobs) {}

bool TJobCreation::RowHasJob(uint64_t identity) const {
    return jobs_->RowHasJob(identity);
}

void TJobCreation::AddJobs(const std::vector<TChosenSong>& songs, bool fromSearch, int formatItem) {
    for (const TChosenSong& chosen : songs) {
        if (!chosen.song || RowHasJob(chosen.identity)) continue;
        std::string refusal;
        if (!jobs_->AddJob(chosen.song, chosen.identity, fromSearch, formatItem, refusal))
            emit statusChanged(QString::fromStdString(refusal));
    }
}
