#pragma once
// Turns songs chosen on a song list (lv_top or lv_Search) into download jobs. The songs come as
// values with their row identities: a row that has a job gets no second one, while a refilled
// list's rows are new rows.
#include <QObject>
#include <cstdint>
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
private:
    TJobList* jobs_;
};
