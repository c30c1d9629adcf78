#pragma once
// What a driver plug-in loaded into the real program binary (a Qt generic plug-in, no link to the
// program) needs to find its way: report lines on standard output, the main window, and a message
// box the program has put up.
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <cstdio>

namespace driver {

// "<who>: <text>" on its own line, at once: the script reading it waits for it.
inline void Say(const char* who, const QString& text) {
    std::printf("%s: %s\n", who, text.toUtf8().constData());
    std::fflush(stdout);
}

inline QWidget* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("TFrm_Main")) return w;
    return nullptr;
}

inline QWidget* VisibleWindowOf(const char* className) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits(className) && w->isVisible()) return w;
    return nullptr;
}

// The message box waiting for an answer, if any.
inline QMessageBox* ShownMessageBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

}  // namespace driver
