#pragma once
// The end of the program asked from outside its window: SIGTERM, SIGINT and SIGHUP (a `kill`, a
// closed terminal, the desktop session ending), and the session manager's request to save.
// A signal only writes a byte into a pipe; a QSocketNotifier on the other end calls `end` on the
// main thread, so no work ever runs inside the signal handler. The session manager's
// commitDataRequest calls `save` only: the session's end may still be cancelled.
// Call once, after the main window exists.
#include <functional>

class QGuiApplication;

void WatchSessionEnd(QGuiApplication& app, std::function<void()> end, std::function<void()> save);
