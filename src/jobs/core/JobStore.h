#pragma once
// The jobs kept from one run to the next: jobs.ini beside config.ini. At the program's end the jobs
// waiting, running or paused are written there in their order with what they need to run again,
// and their part files stay; the next start reads them back. The file is replaced whole and only
// its owner may read it. Reading trusts nothing: a job that is not whole or makes no sense is
// dropped, and a part file is named only when it has our part-file form and is a regular file of
// this user (no symlink) directly in the save folder beside the song's name.
#include <cstdint>
#include <string>
#include <vector>

#include "service/SongSearchInfo.h"

class TJobList;

struct StoredJob {
    TSongRow entry;        // Title, Singer, Type, SearchUrl, Addresses, LocalPath (the save name), FileSize
    std::string typeText;  // the row's type cell
    bool fromSearch = false;
    bool paused = false;  // else waiting
    int32_t addressIndex = 0;
    std::string partPath;  // the song's bytes so far; empty when none
};

struct StoredJobs {
    std::vector<StoredJob> jobs;
    int droppedJobs = 0;   // not whole, or not sensible
    int droppedParts = 0;  // part file names that were not usable: those jobs start over
    bool unreadable = false;
    // The part files the jobs name, which the start-up clean-up must leave.
    std::vector<std::string> PartFiles() const;
};

// AppDir() + "jobs.ini".
std::string JobStorePath();

// A missing file gives no jobs.
StoredJobs ReadJobStore(const std::string& path, const std::string& saveDir);
// The start: reads the kept jobs and empties the file, for from then on they live in the job list
// (written again at the end). So a crash cannot bring back a job that has finished since, which
// would download a second copy. A file that cannot be emptied keeps that risk and is said on stderr.
StoredJobs TakeJobStore(const std::string& path, const std::string& saveDir);
// Throws IniWriteError when the file cannot be written.
void WriteJobStore(const std::string& path, const std::vector<StoredJob>& jobs);

// The program's end: the jobs to keep are written, their transfers stop where they are and
// their part files stay; every other part file goes. False (and no part file kept) when the
// file could not be written.
bool KeepJobsAtExit(TJobList& jobs, const std::string& path);
