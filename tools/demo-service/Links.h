#pragma once
// Every address the demo pages put into links, absolute on the host the program reaches us at.
#include <string>
#include "Catalogue.h"

class Links {
public:
    explicit Links(std::string hostAndPort) : base_("http://" + std::move(hostAndPort)) {}
    const std::string& Base() const { return base_; }

    // The song (source) page of one song on one mirror; it holds "134217728" as the service's do.
    std::string SongPage(const Song& song, const std::string& mirror) const;
    std::string MirrorFile(const Song& song, const std::string& mirror) const;
    std::string RedirectHop(const Song& song, int hopsLeft) const;
    // The song's search link as the charts give it; the program turns it into a source list.
    std::string ChartSearch(const Song& song) const;
    std::string SingerSearch(const Song& song) const;  // ends in re=si
    std::string LyricsSearch(const std::string& word) const;
    std::string Lrc(const Song& song) const;
    std::string SpeedPicture(int speed) const;

private:
    std::string FileName(const Song& song) const;
    std::string base_;
};
