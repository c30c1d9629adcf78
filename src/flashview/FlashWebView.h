#pragma once
// The web view of the page "Flash播放": a private, off-the-record profile whose only source is
// the Flash scheme; navigation elsewhere, pop-ups and every other request are refused.
#include <QWebEnginePage>
#include <QWebEngineView>

#include "player/FlashView.h"

class TFlashSchemeHandler;

class TFlashWebPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

class TFlashWebView : public QWebEngineView, public TFlashView {
public:
    TFlashWebView(const QString& ruffleFolder, QWidget* parent);
    ~TFlashWebView() override;
    QWidget* Widget() override { return this; }
    void Navigate(const QString& swfPath) override;

private:
    void TitleChanged(const QString& title);

    TFlashSchemeHandler* scheme_;
    int serial_ = 0;
};
