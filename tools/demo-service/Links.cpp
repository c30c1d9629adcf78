#include "Links.h"

#include "TextCoding.h"

// The title, not the id, names the mirror file: title "Rain" in Mp3 gives Rain plus the Mp3
// extension, path-encoded.
std::string Links::FileName(const Song& song) const {
    return EncodeForPath(song.title + InfoOf(song.format).extension);
}

std::string Links::SongPage(const Song& song, const std::string& mirror) const {
    return base_ + "/m?ct=134217728&tn=vorlosong&id=" + song.id + "&src=" + EncodeForQuery(mirror);
}

std::string Links::MirrorFile(const Song& song, const std::string& mirror) const {
    return base_ + "/mirror/" + EncodeForPath(mirror) + "/" + song.id + "/" + FileName(song);
}

// Plain ASCII, so the Location header needs no encoding of its own.
std::string Links::RedirectHop(const Song& song, int hopsLeft) const {
    // The id serves as both folder and file name: id s1 with hopsLeft 3 gives base +
    // "/hop/3/s1/s1.mp3" for an Mp3 song.
    return base_ + "/hop/" + std::to_string(hopsLeft) + "/" + song.id + "/" + song.id + InfoOf(song.format).extension;
}

std::string Links::ChartSearch(const Song& song) const {
    std::string word = EncodeForQuery(song.title);
    // With a singer, the word is the title and the singer joined by an unencoded plus; without
    // one, it is the title alone.
    if (!song.singer.empty()) word += "+" + EncodeForQuery(song.singer);
    return base_ + "/m?tn=vorlomp3&word=" + word + "&ct=134217728&lf=&rn=";
}

std::string Links::SingerSearch(const Song& song) const {
    return base_ + "/m?tn=vorlomp3&word=" + EncodeForQuery(song.singer) + "&ct=134217728&lf=&rn=&re=si";
}

std::string Links::LyricsSearch(const std::string& word) const {
    return base_ + "/m?tn=vorlomp3lyric&word=" + EncodeForQuery(word) + "&ct=150994944&lm=-1&lf=3";
}

std::string Links::Lrc(const Song& song) const {
    return base_ + "/lrc/" + song.id + ".lrc";
}

std::string Links::SpeedPicture(int speed) const {
    return base_ + "/img/mp3/d" + std::to_string(speed) + ".gif";
}
