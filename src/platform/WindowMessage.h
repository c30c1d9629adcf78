#pragma once
// Posted window messages: a QEvent whose type is the message number, carrying WParam and LParam.
#include <QEvent>
#include <cstdint>

constexpr int WM_USER = 1024;

class WindowMessage : public QEvent {
public:
    WindowMessage(int msg, intptr_t wParam, intptr_t lParam)
        : QEvent(static_cast<QEvent::Type>(msg)), WParam(wParam), LParam(lParam) {}
    int Msg() const { return static_cast<int>(type()); }
    intptr_t WParam;
    intptr_t LParam;
};

class QObject;
// Thread-safe; the target handles it in arrival order in its event() on its own thread.
void PostWindowMessage(QObject* target, int msg, intptr_t wParam, intptr_t lParam);
