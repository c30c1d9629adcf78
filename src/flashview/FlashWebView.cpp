/*
 * Builds the Flash web view from a profile of its own, which holds the Flash scheme handler and
 * the request guard, and a page that accepts navigation only within that scheme. Settings turn off
 * remote, file and pop-up access. Navigate hands the movie path to the handler before loading a
 * new page address, and the page's title carries the player's result back to MovieLoaded.
 */
#include "flashview/FlashWebView.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "flashview/FlashScheme.h"

bool TFlashWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    // A subframe may load any Flash-scheme address, but the main frame may load only the index
    // page.
    return IsFlashSchemeUrl(url) && (!isMainFrame || url.path() == QLatin1String("/index.html"));
}

TFlashWebView::TFlashWebView(const QString& ruffleFolder, QWidget* parent) : QWebEngineView(parent) {
    RegisterFlashScheme();
    auto* profile = new QWebEngineProfile(this);  // no name: off the record, nothing on disk
    scheme_ = new TFlashSchemeHandler(ruffleFolder, profile);
    profile->installUrlSchemeHandler(kFlashScheme, scheme_);
    profile->setUrlRequestInterceptor(new TFlashRequestGuard(profile));
    auto* page = new TFlashWebPage(profile, this);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    setPage(page);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(page, &QWebEnginePage::titleChanged, this, [this](const QString& t) { TitleChanged(t); });
}

TFlashWebView::~TFlashWebView() {
    delete page();  // before its profile, which is an older child of this view
}

void TFlashWebView::Navigate(const QString& swfPath) {
    scheme_->SetMovie(swfPath);
    // The serial goes up on each call, so each load asks PageUrl with a number not used before.
    load(TFlashSchemeHandler::PageUrl(++serial_));
}

void TFlashWebView::TitleChanged(const QString& title) {
    if (!MovieLoaded) return;
    // Only the exact titles "loaded" and "failed: …" are passed on; mid(8) drops the eight
    // characters of "failed: ".
    if (title == QLatin1String("loaded"))
        MovieLoaded(true, {});
    else if (title.startsWith(QLatin1String("failed: ")))
        MovieLoaded(false, title.mid(8));
}
