#pragma once
// Turns songs chosen on a song list (lv_top or lv_Search) into download jobs. The songs come as
// values with their row identities: a row that has a job (or one on its way) gets no second one,
// while a refilled list's rows are new rows. Search rows whose address is the service's song page
// have that page read on a worker first; their jobs follow when it answers.
#include <QObject>
#include <cstdint>
#include <set>
#include <vector>

#include "service/SongSearchInfo.h"

class QString;
class TJobList;

struct TChosenSong {
    TSongRow song;
    uint64_t identity = 0;  // the row's identity in its list, for the whole run
};

class TJobCreation : public QObject {
    Q_OBJECT
public:
    explicit TJobCreation(TJobList* jobs, QObject* parent = nullptr);

    // One job per song whose row has none yet; formatItem: the selected rg_type item, -1 for none.
    void AddJobs(const std::vector<TChosenSong>& songs, bool fromSearch, int formatItem);
    bool RowHasJob(uint64_t identity) const;

signals:
    void statusChanged(const QString& text);  // a refused job's reason
    void songPagesRead();                     // the jobs of a batch that waited for song pages are made

private:
    // The batch's song-page addresses replaced by the file addresses their pages named (empty
    // when none), then its jobs made in the batch's order.
    void AddConvertedJobs(const std::vector<TChosenSong>& songs, const std::vector<std::string>& fileAddresses,
                          int formatItem);
    void AddJobsNow(const std::vector<TChosenSong>& songs, bool fromSearch, int formatItem);

    TJobList* jobs_;
    std::set<uint64_t> converting_;  // rows whose song pages are being read
};
