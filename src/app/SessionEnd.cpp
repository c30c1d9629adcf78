/*
 * Connects the signal handler to the Qt event loop through a self-pipe, and connects the session
 * manager's save request to `save`.
 */
#include "app/SessionEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>

namespace {

// Read and write ends, shared by the handler and the notifier; both are -1 until the pipe exists.
int g_signalPipe[2] = {-1, -1};

// Async-signal-safe: one write, errno kept for the code the signal interrupted.
void OnEndSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    (void)!::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

void WatchSessionEnd(QGuiApplication& app, std::function<void()> end, std::function<void()> save) {
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [save](QSessionManager&) { save(); });

    // Non-blocking: a full pipe makes the handler's write fail instead of hanging, and the drain
    // loop stops once the pipe is empty.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("vorlo: signal pipe");  // the signals keep their default action: the program still ends
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [end] {
        char bytes[64];
        // Drains every pending byte, so signals queued before the drain lead to a single call of
        // end.
        while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {}
        end();
    });

    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupts, instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}
