/*
 * Wraps a message number and two parameters in an event posted to the target's queue.
 */
#include "platform/WindowMessage.h"

#include <QCoreApplication>

void PostWindowMessage(QObject* target, int msg, intptr_t wParam, intptr_t lParam) {
    if (!target) return;
    QCoreApplication::postEvent(target, new WindowMessage(msg, wParam, lParam));
}
