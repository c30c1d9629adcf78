#pragma once
// The page's only source: the scheme "vorloflash://flash/" serves the page itself, the Ruffle
// player's files and the one .swf being shown. Every other request of the page is blocked.
#include <QString>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

extern const char* const kFlashScheme;  // "vorloflash"

// Registers the scheme with WebEngine; before the first profile is made.
void RegisterFlashScheme();

// Ruffle's folder: "ruffle" beside the helper, else the source tree's npm install.
QString FindRuffleFolder(const QString& helperFolder);

class TFlashSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    TFlashSchemeHandler(QString ruffleFolder, QObject* parent);
    void SetMovie(const QString& swfPath) { movie_ = swfPath; }
    void requestStarted(QWebEngineUrlRequestJob* job) override;
    static QUrl PageUrl(int serial);

private:
    QString ruffleFolder_, movie_;
};

// Lets only the scheme's own requests through: no network, no local file.
class TFlashRequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

bool IsFlashSchemeUrl(const QUrl& url);
