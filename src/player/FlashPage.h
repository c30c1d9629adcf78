#pragma once
// The page "Flash播放": the Flash view plug-in is loaded the first time a Flash file is shown and
// its view fills wb1. Without the plug-in the page says why.
#include <QObject>
#include <QString>
#include <string>

class QLabel;
class QWidget;
class TFlashView;

class TFlashPage : public QObject {
    Q_OBJECT
public:
    explicit TFlashPage(QWidget* wb1, QObject* parent = nullptr);

    // Shows the movie; false when the plug-in cannot be loaded (LoadError tells why).
    bool Navigate(const std::string& swfPath);
    TFlashView* View() const { return view_; }
    const QString& LoadError() const { return loadError_; }

    // Where the plug-in is looked for, in order: the install's library folder (lib/vorlo/ beside
    // the program's bin/), then the build's output folder. A candidate in the configured save
    // folder is not loaded (LoadError says so).
    static QStringList PluginCandidates();

private:
    bool EnsureView();

    QWidget* wb1_;
    TFlashView* view_ = nullptr;
    QLabel* notice_ = nullptr;
    QString loadError_;
};
