#include "service/WebHelpers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <thread>

#include "platform/HttpClient.h"
#include "platform/TextCodec.h"

namespace {

// On the main thread the transfer runs on a worker while this thread keeps dispatching events,
// so the window stays alive; if the event loop is told to end, the transfer is given up.
HttpResult PerformKeepingEventsAlive(const HttpRequest& request)
{
    HttpClient client;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return client.Perform(request);

    QEventLoop loop;
    HttpResult result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = client.Perform(request);
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!done) loop.exec();
    if (!done) client.Abort();   // the loop ended early: the application is quitting
    worker.join();
    return result;
}

}  // namespace

std::string FetchPageText(const std::string& url)
{
    if (url.empty()) return {};
    HttpClient client;
    bool documentBegan = false;
    client.onDocBegin = [&](int, const std::string&, long long) { documentBegan = true; };
    HttpRequest request;
    request.url = url;
    request.agent = HttpRequest::Agent::HtmlCopy;
    const HttpResult result = client.Perform(request);
    // Whatever status the server gave, its body is the page; a transfer that broke off keeps
    // what arrived. No response at all (refused, unknown host, too many redirects) is a failure.
    if (!documentBegan) return {};
    return Gb18030ToUtf8(result.body);
}

HttpStatusError::HttpStatusError(int status, const std::string& reason)
    : std::runtime_error(reason + " (" + std::to_string(status) + ")"), Status(status), Reason(reason)
{
}

std::string FetchHttpText(const std::string& url)
{
    if (url.empty()) return {};
    HttpRequest request;
    request.url = url;
    request.agent = HttpRequest::Agent::Ics;
    request.http10 = true;
    request.maxRedirects = 5;
    const HttpResult result = PerformKeepingEventsAlive(request);
    if (result.status >= 400 && result.status != 401 && result.status != 407)
        throw HttpStatusError(result.status, result.reason);
    if (!result.transportOk || result.status != 200) return {};
    const size_t nul = result.body.find('\0');
    return Gb18030ToUtf8(std::string_view(result.body).substr(0, nul));
}
