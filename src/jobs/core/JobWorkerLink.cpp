/*
 * Posts go through a mutex so Detach can clear the receiver without racing a post.
 */
#include "jobs/core/JobWorkerLink.h"

#include "platform/WindowMessage.h"

void JobWorkerLink::Post(int msg, intptr_t wParam, intptr_t lParam) {
    std::lock_guard lock(mutex_);
    if (receiver_) PostWindowMessage(receiver_, msg, wParam, lParam);
}

void JobWorkerLink::Detach() {
    std::lock_guard lock(mutex_);
    list_ = nullptr;
    receiver_ = nullptr;
}
