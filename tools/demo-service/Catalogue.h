#pragma once
// The demo catalogue: mirrors, songs, their files and lyrics, and the charts they stand in.
// Read from "catalogue.tsv" (UTF-8, tab-separated) in the catalogue folder:
//   mirror <TAB> name <TAB> speed picture 1-9 <TAB> behaviour
//   song <TAB> id <TAB> mp3|wma|rm|swf <TAB> file <TAB> title <TAB> singer <TAB> album
//        <TAB> mirrors a,b,... <TAB> charts (e.g. 0,4 ; "0-" = in chart 0 without a singer) <TAB> lrc file
// Files are relative to the folder; "-" stands for an empty field. Lines starting with # are comments.
#include <stdexcept>
#include <string>
#include <vector>
#include "MirrorBehaviour.h"

class CatalogueError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class SongFormat { Mp3, Wma, Rm, Swf };

struct FormatInfo {
    int lm;                 // the service's format filter number
    const char* extension;  // ".mp3"
    const char* cellText;   // the format column of the search page
    const char* contentType;
};
const FormatInfo& InfoOf(SongFormat format);

struct Mirror {
    std::string name;
    int speed = 9;  // number of the speed picture dN.gif
    MirrorBehaviour behaviour;
};

struct ChartPlace {
    int chart = 0;
    bool singerShown = true;
};

struct Song {
    std::string id;
    SongFormat format = SongFormat::Mp3;
    std::string filePath;  // absolute
    long long size = 0;
    std::string title, singer, album;
    std::vector<std::string> mirrors;
    std::vector<ChartPlace> charts;
    std::string lrcPath;  // absolute; empty when the song has no lyrics
};

struct Catalogue {
    std::string folder;
    std::vector<Mirror> mirrors;
    std::vector<Song> songs;

    const Song* FindSong(const std::string& id) const;
    const Mirror* FindMirror(const std::string& name) const;
};

std::string CatalogueManifestPath(const std::string& folder);
// Throws CatalogueError naming the file and line of the first fault.
Catalogue LoadCatalogue(const std::string& folder);
