#pragma once
// Where a transfer puts its song file, and how the file is written.
#include <string>

#include "service/ConfigInfo.h"

struct TransferTarget {
    std::string path;    // full path of the target file, empty when no usable name exists
    std::string error;   // the log text when there is none
};

// The file an attempt writes: the entry's earlier choice when it has one, else the save folder and
// the address's last segment, or with Auto_ReName the song title and the type's extension. A name
// cannot leave the save folder: "/" and NUL become "_", and "", "." and ".." are refused.
TransferTarget ChooseTargetFile(const std::string& localPath, const std::string& url, const std::string& title,
                                int type, const TConfigInfo& config);

// Writes the whole body to `path` through a temporary file beside it that is renamed over the target
// at the end, so a failed write (a full disk, a read-only folder) leaves neither a partial file nor a
// changed target. Empty on success, else a text that names the file and gives the system's reason.
std::string WriteSongFile(const std::string& path, const std::string& body);
