/*
 * Saves waiting and paused download jobs to an ini file and reads them back at the next start.
 * Each job is a section "Job<n>", and ReadJob checks its keys strictly. A section that is
 * incomplete, repeated or out of range is counted as dropped and not loaded. A part file is kept
 * only when it is a regular file of the user's own in the save folder. TakeJobStore reads the
 * store and then empties it. KeepJobsAtExit writes the jobs to keep and, once that write has
 * worked, marks their part files with KeepForNextStart.
 */
#include "jobs/core/JobStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "jobs/core/SongPartFile.h"
#include "jobs/core/TJobList.h"
#include "platform/IniFile.h"
#include "service/ConfigInfo.h"
#include "service/LeftoverFiles.h"
#include "service/WebHelpers.h"

namespace {

constexpr const char* kSectionPrefix = "Job";
// The largest AddressCount accepted; it bounds the loop over the Address keys.
constexpr int kMaxAddresses = 1000;

// Texts are written quoted, so blanks and quotes at their ends survive the read's trimming.
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // Empty for a name without '/'; "d/s.mp3" gives "d/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsJobSection(const std::string& name) {
    const std::string prefix = kSectionPrefix;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    // Only "Job" followed by one or more digits is accepted: "Job12" passes, while "Job" and
    // "Job1a" do not.
    return name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

bool IsSongType(int type) {
    return type == stMp3 || type == stRm || type == stWma || type == stFlash;
}

// A song name directly in the save folder, or none at all.
bool IsNameInFolder(const std::string& path, const std::string& folder) {
    // An empty path counts as in the folder, because a job without a name has one chosen later.
    if (path.empty()) return true;
    const std::string name = path.substr(FolderOf(path).size());
    // With folder "/m/", "/m/a.mp3" passes, while "/m/sub/a.mp3" fails because its folder is
    // "/m/sub/".
    return FolderOf(path) == folder && !name.empty() && name != "." && name != "..";
}

bool IsOwnRegularFile(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link fails the regular-file test; the file must
    // also belong to the effective user.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// One job of the file; false when it is not whole or makes no sense.
bool ReadJob(const IniDocument& doc, const std::string& section, const std::string& saveFolder, StoredJob& job,
             bool& partDropped) {
    std::string state;
    // Only Waiting and Paused are read. State is written last, so a section cut off before it is
    // refused here.
    if (!doc.Find(section, "State", state) || (state != "Waiting" && state != "Paused")) return false;
    // Title must be present, even if it is empty.
    if (!doc.HasKey(section, "Title")) return false;
    job.paused = state == "Paused";
    job.fromSearch = doc.ReadBool(section, "FromSearch", false);
    job.typeText = doc.ReadString(section, "TypeText", "");
    job.entry = std::make_shared<TSongSearchInfo>();
    TSongSearchInfo& entry = *job.entry;
    entry.Title = doc.ReadString(section, "Title", "");
    entry.Singer = doc.ReadString(section, "Singer", "");
    entry.SearchUrl = doc.ReadString(section, "SearchUrl", "");
    entry.Type = doc.ReadInteger(section, "Type", -1);
    if (!IsSongType(entry.Type)) return false;
    const int count = doc.ReadInteger(section, "AddressCount", -1);
    if (count < 0 || count > kMaxAddresses) return false;
    for (int i = 1; i <= count; ++i) {
        std::string address = doc.ReadString(section, "Address" + std::to_string(i), "");
        if (address.empty()) return false;
        entry.Addresses.push_back(std::move(address));
    }
    // A job from a search must have exactly one address; any other job needs its SearchUrl.
    if (job.fromSearch ? count != 1 : entry.SearchUrl.empty()) return false;
    job.addressIndex = doc.ReadInteger(section, "AddressIndex", -1);
    // With no addresses the index may still be 0, since max(count, 1) is 1; with 3 addresses it
    // must be 0, 1 or 2.
    if (job.addressIndex < 0 || job.addressIndex >= std::max(count, 1)) return false;
    const int size = doc.ReadInteger(section, "FileSize", -1);
    if (size < 0) return false;
    entry.FileSize = size;

    // The song's name and its part file must lie in the save folder; a name elsewhere (the save
    // folder was changed since) is chosen anew, and the bytes so far are not used.
    entry.LocalPath = doc.ReadString(section, "SaveAs", "");
    const std::string part = doc.ReadString(section, "PartFile", "");
    // A name outside the save folder is cleared, so a new one is chosen and any part file is
    // dropped below.
    if (!IsNameInFolder(entry.LocalPath, saveFolder)) entry.LocalPath.clear();
    if (!part.empty()) {
        const std::string partPath = saveFolder + part;
        // The part file is used only when the job kept its name, the name passes IsPartFileName
        // and the file is the user's own regular file; otherwise partDropped is set for the caller
        // to count.
        if (!entry.LocalPath.empty() && IsPartFileName(part) && IsOwnRegularFile(partPath))
            job.partPath = partPath;
        else
            partDropped = true;
    }
    return true;
}

}  // namespace

std::vector<std::string> StoredJobs::PartFiles() const {
    std::vector<std::string> paths;
    for (const StoredJob& job : jobs)
        if (!job.partPath.empty()) paths.push_back(job.partPath);
    return paths;
}

std::string JobStorePath() {
    return AppDir() + "jobs.ini";
}

StoredJobs ReadJobStore(const std::string& path, const std::string& saveDir) {
    StoredJobs stored;
    std::string bytes;
    bool missing = false;
    // A missing file gives no jobs and is not marked unreadable; any other read failure is.
    if (!ReadWholeFile(path, bytes, &missing, kMaxIniFileBytes)) {
        stored.unreadable = !missing;
        return stored;
    }
    const IniDocument doc = IniDocument::Parse(bytes);
    const std::string saveFolder = AppendBackslash(saveDir);
    std::set<std::string> seen;
    for (const std::string& section : doc.ReadSectionNames()) {
        StoredJob job;
        bool partDropped = false;
        // A name used twice is read once, from its first section.
        if (!seen.insert(section).second || !IsJobSection(section) ||
            !ReadJob(doc, section, saveFolder, job, partDropped)) {
            // A repeated name, a section that is not a job section and a failed ReadJob each count
            // once as a dropped job.
            ++stored.droppedJobs;
            continue;
        }
        stored.droppedParts += partDropped ? 1 : 0;
        stored.jobs.push_back(std::move(job));
    }
    if (stored.jobs.empty() && stored.droppedJobs == 0 && !bytes.empty() && doc.ReadSectionNames().empty())
        stored.unreadable = true;  // bytes, but no section at all: not a file of ours
    return stored;
}

void WriteJobStore(const std::string& path, const std::vector<StoredJob>& jobs) {
    IniDocument doc;
    int number = 0;
    for (const StoredJob& job : jobs) {
        const TSongSearchInfo& entry = *job.entry;
        const std::string section = kSectionPrefix + std::to_string(++number);
        // Free texts are quoted as Quoted explains; the search address, the addresses and the
        // paths are written bare.
        doc.WriteString(section, "Title", Quoted(entry.Title));
        doc.WriteString(section, "Singer", Quoted(entry.Singer));
        doc.WriteInteger(section, "Type", entry.Type);
        doc.WriteString(section, "TypeText", Quoted(job.typeText));
        doc.WriteBool(section, "FromSearch", job.fromSearch);
        doc.WriteString(section, "SearchUrl", entry.SearchUrl);
        doc.WriteInteger(section, "AddressCount", static_cast<int>(entry.Addresses.size()));
        for (size_t i = 0; i < entry.Addresses.size(); ++i)
            doc.WriteString(section, "Address" + std::to_string(i + 1), entry.Addresses[i]);
        doc.WriteInteger(section, "AddressIndex", job.addressIndex);
        doc.WriteInteger(section, "FileSize", entry.FileSize);
        doc.WriteString(section, "SaveAs", entry.LocalPath);
        // Only the part file's name is stored; ReadJob joins it to the save folder again.
        const size_t slash = job.partPath.rfind('/');
        doc.WriteString(section, "PartFile",
                        slash == std::string::npos ? job.partPath : job.partPath.substr(slash + 1));
        doc.WriteString(section, "State", job.paused ? "Paused" : "Waiting");  // last: a file cut short shows
    }
    doc.Save(path, FileAccess::OwnerOnly);
}

StoredJobs TakeJobStore(const std::string& path, const std::string& saveDir) {
    StoredJobs kept = ReadJobStore(path, saveDir);
    // The store is emptied only when it held something: jobs, dropped sections or bytes it could
    // not read.
    if (!kept.jobs.empty() || kept.droppedJobs > 0 || kept.unreadable) {
        try {
            // Emptying the store keeps a later start from reading the same jobs again; if the
            // write fails, the error is only printed.
            WriteJobStore(path, {});
        } catch (const IniWriteError& e) {
            std::fprintf(stderr, "vorlo: %s\n", e.what());
        }
    }
    return kept;
}

bool KeepJobsAtExit(TJobList& jobs, const std::string& path) {
    const std::vector<StoredJob> kept = jobs.JobsToKeep();
    bool written = true;
    try {
        WriteJobStore(path, kept);
    } catch (const IniWriteError& e) {
        std::fprintf(stderr, "vorlo: %s\n", e.what());
        written = false;
    }
    // Only after a successful write are part files marked with KeepForNextStart and transfers
    // stopped; RemoveAllAtExit runs either way.
    if (written) {
        for (const StoredJob& job : kept)
            if (!job.partPath.empty()) SongPartFile::KeepForNextStart(job.partPath);
        // A transfer that went on could still save its song under a name and take the part file
        // the store names; stopped here, it leaves the part file as it is.
        jobs.StopTransfers();
    }
    SongPartFile::RemoveAllAtExit();
    return written;
}
