/*
 * Serves a Ruffle Flash player from a custom scheme. RegisterFlashScheme declares the scheme, and
 * the handler answers GET requests for the page, the movie and Ruffle's files. The guard blocks
 * requests to any other URL. The page loads ruffle.js, asks for movie.swf with its own query, and
 * reports the outcome in the document title. While movie_ is empty, movie.swf is answered as not
 * found.
 */
#include "flashview/FlashScheme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

const char* const kFlashScheme = "vorloflash";

namespace {

constexpr const char* kHost = "flash";

// Ruffle fetches its .wasm and the movie with fetch(), which this WebEngine refuses for custom
// schemes; XMLHttpRequest is allowed, so the page routes its own scheme's fetches through it.
const char* const kPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title></title>
<style>html,body{margin:0;height:100%;overflow:hidden;background:#fff}#stage{width:100%;height:100%}</style>
<script>
(function () {
  const nativeFetch = window.fetch.bind(window);
  window.fetch = function (input, init) {
    const url = new URL(typeof input === "string" ? input : (input.url || String(input)), location.href);
    if (url.protocol !== "vorloflash:") return nativeFetch(input, init);
    return new Promise(function (resolve, reject) {
      const xhr = new XMLHttpRequest();
      xhr.open("GET", url.href);
      xhr.responseType = "arraybuffer";
      xhr.onload = function () {
        if (xhr.status !== 0 && xhr.status !== 200) { reject(new TypeError("HTTP " + xhr.status)); return; }
        resolve(new Response(xhr.response, {status: 200, headers: {"Content-Type":
          xhr.getResponseHeader("Content-Type") || "application/octet-stream"}}));
      };
      xhr.onerror = function () { reject(new TypeError("Failed to fetch " + url.href)); };
      xhr.send();
    });
  };
  window.RufflePlayer = {config: {
    publicPath: "vorloflash://flash/ruffle/", autoplay: "on", unmuteOverlay: "hidden",
    splashScreen: false, allowNetworking: "none", openUrlMode: "deny", allowScriptAccess: false,
    warnOnUnsupportedContent: false, showSwfDownload: false, letterbox: "on"}};
})();
</script>
<script src="vorloflash://flash/ruffle/ruffle.js"></script>
</head><body><div id="stage"></div>
<script>
window.addEventListener("load", function () {
  try {
    const player = window.RufflePlayer.newest().createPlayer();
    player.style.width = "100%"; player.style.height = "100%";
    document.getElementById("stage").appendChild(player);
    player.ruffle().load({url: "vorloflash://flash/movie.swf?" + location.search.substring(1)})
      .then(function () { document.title = "loaded"; },
            function (e) { document.title = "failed: " + e; });
  } catch (e) { document.title = "failed: " + e; }
});
</script></body></html>
)html";

// The player's own files, straight in its folder: ruffle.js, core.ruffle.*.js, *.wasm.
bool IsRuffleFile(const QString& name) {
    // Names with a separator or a leading dot are refused, so only a plain name directly in the
    // Ruffle folder can match; ../x.wasm fails here.
    if (name.contains('/') || name.contains('\\') || name.startsWith('.')) return false;
    return name == QLatin1String("ruffle.js") || name.endsWith(QLatin1String(".wasm")) ||
           (name.startsWith(QLatin1String("core.ruffle.")) && name.endsWith(QLatin1String(".js")));
}

void Reply(QWebEngineUrlRequestJob* job, const QByteArray& mime, const QByteArray& data) {
    auto* body = new QBuffer(job);
    body->setData(data);
    body->open(QIODevice::ReadOnly);
    job->reply(mime, body);
}

void ReplyFile(QWebEngineUrlRequestJob* job, const QByteArray& mime, const QString& path) {
    // The device is parented to the job, which frees it with the request. A file that cannot be
    // opened fails the request as not found.
    auto* file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    job->reply(mime, file);
}

}  // namespace

void RegisterFlashScheme() {
    // The static flag makes repeated calls return without registering again.
    static bool registered = false;
    if (registered) return;
    registered = true;
    QWebEngineUrlScheme scheme(kFlashScheme);
    // Host syntax lets URLs carry the host that IsFlashSchemeUrl checks; the flags mark the scheme
    // secure and allow CORS requests to it.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QString FindRuffleFolder(const QString& helperFolder) {
    // A ruffle folder beside the helper wins when it holds ruffle.js; otherwise VORLO_RUFFLE_DIR
    // is returned unchecked.
    const QString beside = QDir(helperFolder).filePath(QStringLiteral("ruffle"));
    if (QFileInfo::exists(beside + QStringLiteral("/ruffle.js"))) return beside;
    return QStringLiteral(VORLO_RUFFLE_DIR);
}

bool IsFlashSchemeUrl(const QUrl& url) {
    // Both must match: a vorloflash URL with any other host counts as foreign.
    return url.scheme() == QLatin1String(kFlashScheme) && url.host() == QLatin1String(kHost);
}

TFlashSchemeHandler::TFlashSchemeHandler(QString ruffleFolder, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), ruffleFolder_(std::move(ruffleFolder)) {}

QUrl TFlashSchemeHandler::PageUrl(int serial) {
    // The serial becomes the page's query, which the page copies onto movie.swf. Serial 3 gives
    // index.html?3 and movie.swf?3, while the handler looks only at the path.
    return QUrl(QStringLiteral("vorloflash://flash/index.html?%1").arg(serial));
}

void TFlashSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    const QString path = url.path();
    // A request for another scheme or host, or one that is not a GET, is denied before its path is
    // read.
    if (!IsFlashSchemeUrl(url) || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    } else if (path == QLatin1String("/index.html")) {
        Reply(job, "text/html", kPage);
    } else if (path == QLatin1String("/movie.swf") && !movie_.isEmpty()) {
        ReplyFile(job, "application/x-shockwave-flash", movie_);
    } else if (path.startsWith(QLatin1String("/ruffle/")) && IsRuffleFile(path.mid(8))) {
        const QString name = path.mid(8);
        // .wasm files go out as application/wasm and everything else in the folder as JavaScript.
        ReplyFile(job, name.endsWith(QLatin1String(".wasm")) ? "application/wasm" : "text/javascript",
                  QDir(ruffleFolder_).filePath(name));
    } else {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
}

void TFlashRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    // Requests outside the scheme's host, such as http or file URLs, are blocked.
    if (!IsFlashSchemeUrl(info.requestUrl())) info.block(true);
}
