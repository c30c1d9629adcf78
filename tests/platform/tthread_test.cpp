/*
 * Tests the worker-thread wrapper and the posting of window-style messages through a Qt event
 * loop. LambdaThread takes its Execute body from the test and can flag its own destruction.
 * ProcessUntil pumps the main thread's events so that Synchronize steps and posted messages get
 * delivered while the test waits. Synchronize needs a running application loop: with none, or
 * after the loop has quit, it returns false and the step never runs.
 */
#include "platform/TThread.h"
#include "platform/WindowMessage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// QCoreApplication keeps references to argc and argv for its whole life, so they sit at namespace
// scope rather than on a test's stack.
int argc = 1;
char arg0[] = "tthread_test";
char* argv[] = {arg0, nullptr};

// A worker whose Execute is given by the test.
class LambdaThread : public TThread {
public:
    explicit LambdaThread(std::function<void(LambdaThread&)> body, std::atomic<bool>* destroyed = nullptr)
        : body_(std::move(body)), destroyed_(destroyed) {}
    // Setting the flag here lets a test see when FreeOnTerminate has deleted a worker that the
    // test no longer owns.
    ~LambdaThread() override {
        if (destroyed_) *destroyed_ = true;
    }
    using TThread::Synchronize;

protected:
    void Execute() override { body_(*this); }

private:
    std::function<void(LambdaThread&)> body_;
    std::atomic<bool>* destroyed_;
};

// Runs the event loop until cond holds; false after a generous time-out.
bool ProcessUntil(const std::function<bool()>& cond) {
    QElapsedTimer timer;
    timer.start();
    // Events are processed for at most 20 ms per round, so the condition is re-checked often.
    // After 20000 ms the loop returns false instead of hanging the test.
    while (!cond()) {
        if (timer.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace

TEST(TThread, SynchronizeRunsOnTheMainThreadAndWaits) {
    QCoreApplication app(argc, argv);
    QThread* mainThread = QThread::currentThread();
    std::atomic<int> steps{0};
    std::atomic<bool> result{false};
    LambdaThread worker([&](LambdaThread& self) {
        bool allOnMain = true;
        for (int i = 0; i < 5; ++i) {
            // The step runs on the main thread while ProcessUntil pumps events there. The worker
            // reads allOnMain only after Synchronize has returned.
            bool ran = self.Synchronize([&] {
                allOnMain = allOnMain && QThread::currentThread() == mainThread;
                ++steps;
            });
            allOnMain = allOnMain && ran && steps == i + 1;  // the step is done when Synchronize returns
        }
        result = allOnMain;
    });
    worker.Start();
    // The worker needs the main loop to serve its five steps, so the test pumps events until
    // Finished rather than blocking.
    ASSERT_TRUE(ProcessUntil([&] { return worker.Finished(); }));
    EXPECT_TRUE(result);
    EXPECT_EQ(steps, 5);

    bool direct = false;  // on the main thread the call is direct
    EXPECT_TRUE(worker.Synchronize([&] { direct = true; }));
    EXPECT_TRUE(direct);
}

// An exception thrown in a step is rethrown in the worker, where it can be caught. One that
// escapes Execute ends the thread, and Finished still becomes true.
TEST(TThread, ErrorsAreKeptInsideTheWorker) {
    QCoreApplication app(argc, argv);
    std::atomic<bool> rethrown{false};
    LambdaThread syncError([&](LambdaThread& self) {
        try {
            self.Synchronize([] { throw std::runtime_error("step failed"); });
        } catch (const std::runtime_error&) {
            rethrown = true;
        }
        throw std::runtime_error("Execute failed");  // caught by the thread, the program goes on
    });
    syncError.Start();
    ASSERT_TRUE(ProcessUntil([&] { return syncError.Finished(); }));
    EXPECT_TRUE(rethrown);
}

TEST(TThread, FreeOnTerminateDeletesTheWorkerAndTerminateIsSeen) {
    QCoreApplication app(argc, argv);
    std::atomic<bool> destroyed{false};
    std::atomic<bool> sawTerminate{false};
    // The worker is allocated with new and never deleted by the test: with FreeOnTerminate set, it
    // goes away by itself once its body leaves the loop after Terminate.
    auto* worker = new LambdaThread(
        [&](LambdaThread& self) {
            while (!self.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            sawTerminate = true;
        },
        &destroyed);
    worker->FreeOnTerminate = true;
    worker->Start();
    worker->Terminate();
    ASSERT_TRUE(ProcessUntil([&] { return destroyed.load(); }));
    EXPECT_TRUE(sawTerminate);
}

TEST(TThread, SynchronizeGivesUpWhenTheApplicationQuits) {
    std::atomic<bool> ran{false};
    std::atomic<bool> inside{false};
    std::atomic<int> result{-1};
    std::atomic<bool> done{false};
    auto* worker = new LambdaThread([&](LambdaThread& self) {
        inside = true;
        result = self.Synchronize([&] { ran = true; }) ? 1 : 0;
        done = true;
    });
    worker->FreeOnTerminate = true;
    {
        QCoreApplication app(argc, argv);
        // The main thread is busy in this timer when the worker asks, then the loop quits.
        QTimer::singleShot(0, &app, [&] {
            worker->Start();
            while (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            QCoreApplication::quit();
        });
        app.exec();
        // The worker is released only after the loop quits. Waiting up to 400 × 50 ms lets it
        // finish before the application is destroyed at the end of the block.
        for (int i = 0; i < 400 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(ran);
}

TEST(TThread, SynchronizeWithoutApplicationDoesNotRun) {
    std::atomic<int> result{-1};
    bool ran = false;
    LambdaThread worker([&](LambdaThread& self) { result = self.Synchronize([&] { ran = true; }) ? 1 : 0; });
    worker.Start();
    for (int i = 0; i < 400 && !worker.Finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(ran);
}

namespace {
// Records each event at or above QEvent::User as a WindowMessage with its number and two
// parameters. Other events get QObject's normal handling.
class MessageSink : public QObject {
public:
    std::vector<std::tuple<int, intptr_t, intptr_t>> received;

protected:
    bool event(QEvent* e) override {
        if (e->type() >= QEvent::User) {
            // In this test only PostWindowMessage sends user-range events to the sink.
            auto* m = static_cast<WindowMessage*>(e);
            received.emplace_back(m->Msg(), m->WParam, m->LParam);
            return true;
        }
        return QObject::event(e);
    }
};
}  // namespace

TEST(WindowMessage, PostedFromWorkersArriveInOrderOnTheMainThread) {
    QCoreApplication app(argc, argv);
    MessageSink sink;
    LambdaThread worker([&](LambdaThread&) {
        for (int slot = 0; slot < 3; ++slot) PostWindowMessage(&sink, WM_USER + 101, slot, 0);
        PostWindowMessage(&sink, WM_USER + 102, 7, 1);
    });
    worker.Start();
    ASSERT_TRUE(ProcessUntil([&] { return sink.received.size() == 4; }));
    using M = std::tuple<int, intptr_t, intptr_t>;
    // WM_USER is 1024, so the two message numbers come to 1125 and 1126. The order shows that
    // messages from one thread arrive in the order they were posted.
    EXPECT_EQ(sink.received, (std::vector<M>{{1125, 0, 0}, {1125, 1, 0}, {1125, 2, 0}, {1126, 7, 1}}));
    // The worker object lives on this stack: it may go only once its thread is done with it.
    ASSERT_TRUE(ProcessUntil([&] { return worker.Finished(); }));
}
