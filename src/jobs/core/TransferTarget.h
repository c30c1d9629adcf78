#pragma once
// Which file a transfer aims at, and the numbered names that stand in when it is taken.
#include <string>

#include "service/ConfigInfo.h"

struct TransferTarget {
    std::string path;   // full path of the target file, empty when no usable name exists
    std::string error;  // the log text when there is none
};

// The name an attempt aims at: the entry's earlier choice when it has one, else the save folder and
// the address's last segment, or with Auto_ReName the song title and the type's extension. A name
// cannot leave the save folder: "/" and NUL become "_", and "", "." and ".." are refused.
TransferTarget ChooseTargetFile(const std::string& localPath, const std::string& url, const std::string& title,
                                int type, const TConfigInfo& config);

// The path with " (number)" before the name's last extension: "a/song.mp3" gives "a/song (2).mp3".
// A name whose only dot leads it (".hidden") has no extension.
std::string NumberedFileName(const std::string& path, int number);
