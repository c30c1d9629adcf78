/*
 * Builds the lyrics client's request and runs requests on a worker thread while the application's
 * thread keeps its event loop turning, so the window stays live until the transfer ends, the limit
 * passes or the loop is told to quit.
 */
#include "service/DispatchingRequest.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

HttpRequest IcsRequest(const std::string& url, const FetchBounds& bounds)
{
    HttpRequest request;
    request.url = url;
    request.agent = HttpRequest::Agent::Ics;
    request.http10 = true;
    request.maxRedirects = 5;
    request.totalTimeoutMs = bounds.totalTimeoutMs;
    request.maxBodyBytes = bounds.maxBodyBytes;
    return request;
}

std::optional<HttpResult> PerformWhileDispatching(HttpClient& client, const HttpRequest& request,
                                                  std::optional<std::chrono::milliseconds> limit)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Here there is no event loop to keep going, so the call blocks and never yields nullopt.
    if (!app || QThread::currentThread() != app->thread()) return client.Perform(request);

    QEventLoop loop;
    HttpResult result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = client.Perform(request);
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer deadline;
    if (limit) {
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(*limit);
    }
    // If the worker has already finished, exec is skipped; if it finishes just after this check,
    // its queued quit still ends the loop once exec runs.
    if (!done) loop.exec();
    const bool finished = done;
    if (!finished) client.Abort();
    // Joining before returning keeps result, loop and request alive for as long as the worker uses
    // them.
    worker.join();
    if (!finished) return std::nullopt;
    return result;
}
