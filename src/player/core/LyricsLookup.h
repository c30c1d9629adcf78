#pragma once
// Where a song's lyrics come from: the association recorded in the save folder's "LrcAss.ini"
// (section "Associate", key the song's full path, value the lyrics file), else the timed lyrics in
// an MP3's tag, else the music service's lyrics search, whose first LRC link is checked and
// downloaded into the temporary folder.
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "service/FetchBounds.h"

class TLrc;

extern const char* const kLrcAssociationSection;  // "Associate"

// saveDir + "/LrcAss.ini".
std::string LrcAssociationFile(const std::string& saveDir);
// The lyrics file associated with the song, or empty text.
std::string ReadLrcAssociation(const std::string& saveDir, const std::string& songPath);

// The search word of a song file: its name up to the first ".", blanks as "+".
std::string LyricsSearchWord(const std::string& songFileName);
// saveDir + "/Lrc/" + the song's file name with its extension replaced by ".lrc".
std::string SavedLyricsPath(const std::string& saveDir, const std::string& songFileName);

// Writes the loaded lyrics to SavedLyricsPath, making the lyrics folder when needed. Empty when
// the save folder is missing or the lyrics folder cannot be made (nothing written); otherwise the
// lyrics path. Throws TLrcError when the file cannot be written.
std::string SaveLyricsOfSong(const TLrc& lrc, const std::string& saveDir, const std::string& songFileName);
// Records lyricsPath for the song in saveDir's "LrcAss.ini". Throws IniWriteError.
void WriteLrcAssociation(const std::string& saveDir, const std::string& songPath, const std::string& lyricsPath);

// The web lookup runs on a worker: Start hands back a request id at once and `finished` follows
// on this object's thread exactly once for every id, found or not. Destroying the lookup aborts
// the transfers still running and waits for their workers, which then end at once.
class TLyricsLookup : public QObject {
    Q_OBJECT
public:
    explicit TLyricsLookup(QObject* parent = nullptr);
    ~TLyricsLookup() override;

    // How long the link check may take before it is given up.
    std::chrono::milliseconds ProbeTimeout{30000};
    // Bounds of the lyrics search page and of the LRC file's download.
    FetchBounds Bounds = kLyricsBounds;

    // Writes the timed lyrics in the tag of the MP3 at songPath (when given and it has some), else
    // searches the service (the build's search host) for the song and downloads the first LRC
    // link's file, into a new file of the temporary folder that only this user can read; its path,
    // or empty text when no lyrics came (the receiver removes the file once it has loaded it). A
    // download that fails, cannot be written whole or grows past kMaxLrcFileBytes leaves no file.
    // A search that fails with an HTTP error finds nothing.
    quint64 Start(const std::string& songFileName, const std::string& songPath = {});
    // The same search, blocking the calling thread until it ends.
    std::string FindLyricsOnWeb(const std::string& songFileName) const;

signals:
    void finished(quint64 id, const QString& lyricsPath);

private:
    struct Worker;
    void Deliver(quint64 id, const QString& lyricsPath);

    quint64 lastId_ = 0;
    std::vector<std::unique_ptr<Worker>> workers_;
};
