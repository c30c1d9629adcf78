#pragma once
// The web view of the page "Flash播放": a private, off-the-record profile whose only source is
// the Flash scheme; navigation elsewhere, pop-ups and every other request are refused.
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>

class TFlashSchemeHandler;

class TFlashWebPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

class TFlashWebView : public QWebEngineView {
public:
    TFlashWebView(const QString& ruffleFolder, QWidget* parent);
    ~TFlashWebView() override;
    // Shows the movie in this local file, replacing the one shown before.
    void Navigate(const QString& swfPath);
    // Told once the player has the movie (ok) or could not show it (the reason in `detail`).
    std::function<void(bool ok, const QString& detail)> MovieLoaded;

private:
    void TitleChanged(const QString& title);

    TFlashSchemeHandler* scheme_;
    int serial_ = 0;
};
