#include "platform/TThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>

namespace {

// Whether the main thread still runs posted calls. Cleared when the application is about to quit,
// so a worker never waits for a call that will never run.
std::atomic<bool> g_mainLoopAlive{false};
std::atomic<QCoreApplication*> g_watchedApp{nullptr};

void WatchApplication() {
    QCoreApplication* app = QCoreApplication::instance();
    g_watchedApp = app;
    g_mainLoopAlive = true;
    QObject::connect(app, &QCoreApplication::aboutToQuit, [] { g_mainLoopAlive = false; });
    QObject::connect(app, &QObject::destroyed, [] {
        g_mainLoopAlive = false;
        g_watchedApp = nullptr;
    });
}
// Runs in every QCoreApplication constructor, on the main thread.
Q_COREAPP_STARTUP_FUNCTION(WatchApplication)

bool MainLoopAlive(QCoreApplication* app) {
    return g_mainLoopAlive && g_watchedApp == app && !QCoreApplication::closingDown();
}

struct PendingCall {
    enum class State { Waiting, Running, Done, Abandoned };
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Waiting;
    std::exception_ptr error;
};

// The workers' threads: one is kept a few seconds after its work ends and taken by the next worker,
// so a batch of hundreds of jobs does not make a thread (on the window's thread) for each lookup and
// transfer. Unbounded, as workers block on the network and none may wait for another. Never
// destroyed: the program's end must not wait for a transfer still running.
QThreadPool* WorkerThreads() {
    static QThreadPool* pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(std::numeric_limits<int>::max());
        threads->setExpiryTimeout(5000);
        return threads;
    }();
    return pool;
}

}  // namespace

TThread::TThread() = default;
TThread::~TThread() = default;

void TThread::Start() {
    if (started_.exchange(true)) return;
    WorkerThreads()->start([this] { Run(); });
}

void TThread::Run() {
    try {
        Execute();
    } catch (const std::exception& e) {  // workers report their own failures; nothing may leave the thread
        qWarning("worker thread ended by an error: %s", e.what());
    } catch (...) {
        qWarning("worker thread ended by an unknown error");
    }
    const bool freeSelf = FreeOnTerminate;  // read first: once finished, an owner may delete us
    finished_ = true;
    if (freeSelf) delete this;
}

bool TThread::Synchronize(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    if (!MainLoopAlive(app)) return false;

    auto call = std::make_shared<PendingCall>();
    const std::function<void()>* step = &fn;  // valid while we wait; an abandoned call never touches it
    const bool posted = QMetaObject::invokeMethod(
        app,
        [call, step] {
            {
                std::lock_guard lock(call->mutex);
                if (call->state == PendingCall::State::Abandoned) return;
                call->state = PendingCall::State::Running;
            }
            try {
                (*step)();
            } catch (...) {
                call->error = std::current_exception();
            }
            {
                std::lock_guard lock(call->mutex);
                call->state = PendingCall::State::Done;
            }
            call->changed.notify_all();
        },
        Qt::QueuedConnection);
    if (!posted) return false;

    std::unique_lock lock(call->mutex);
    while (call->state != PendingCall::State::Done) {
        if (call->state == PendingCall::State::Waiting && !MainLoopAlive(app)) {
            call->state = PendingCall::State::Abandoned;
            return false;
        }
        call->changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (call->error) std::rethrow_exception(call->error);
    return true;
}
