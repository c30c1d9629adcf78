#pragma once
// The page "Flash播放": a Flash file is shown by the helper program vorlo-flashview (Qt WebEngine and
// Ruffle in a process of its own, so the program never loads them). The helper is started for each
// movie shown and ended by Close (the page is left, a song plays) or with the program; on X11 its
// window is embedded in wb1, elsewhere it is a window of its own. Whatever goes wrong with it (not
// found, cannot start, ends early, gives no window in time) is said on the page; the program goes on.
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <string>

class QLabel;
class QProcess;
class QTimer;
class QWidget;

class TFlashPage : public QObject {
    Q_OBJECT
public:
    explicit TFlashPage(QWidget* wb1, QObject* parent = nullptr);

    // Starts the helper on this movie, ending the one shown before. False when no helper can be run
    // (Notice tells why); later failures are put on the page as they happen.
    bool Navigate(const std::string& swfPath);
    // Ends the helper, if any: nothing of it stays in memory.
    void Close();
    bool HelperRunning() const { return helper_ != nullptr; }
    // What the page says instead of a movie; empty while the helper shows one.
    QString Notice() const;

    // Where the helper is looked for, in order: the install's library folder (lib/vorlo/ beside the
    // program's bin/), then the build's output folder. A candidate in the configured save folder is
    // not run (Notice says so).
    static QStringList HelperCandidates();
    // Tests stand their own programs in for the helper, and shorten the wait for its window.
    void SetHelperCandidates(QStringList candidates) { candidates_ = std::move(candidates); }
    void SetWindowTimeout(std::chrono::milliseconds timeout) { windowTimeout_ = timeout; }

signals:
    // The helper has the movie (ok) or could not show it (the reason in `detail`).
    void MovieLoaded(bool ok, const QString& detail);

private:
    QString FindHelper(QString& whyNot) const;
    void ReadHelperOutput();
    void ShowWindow(quintptr windowId);
    void Fail(const QString& notice);
    void SetNotice(const QString& text);

    QWidget* wb1_;
    QStringList candidates_;
    std::chrono::milliseconds windowTimeout_{20000};
    QProcess* helper_ = nullptr;
    QTimer* windowWait_ = nullptr;
    QWidget* container_ = nullptr;  // the helper's window, embedded
    QLabel* notice_ = nullptr;
};
