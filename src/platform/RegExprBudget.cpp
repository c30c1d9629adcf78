#include "platform/RegExprBudget.h"

#include <time.h>

namespace {

// The coarse clock costs a few nanoseconds (the engine asks at every start position); its
// resolution of a few milliseconds is fine against an allowance of hundreds.
int64_t NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

RegExprBudget::RegExprBudget(std::chrono::nanoseconds allowance) : allowanceNs_(allowance.count()) {}

void RegExprBudget::BeginMatch() {
    matchStartNs_ = NowNs();
}

bool RegExprBudget::AttemptAllowed() {
    if (!spent_ && usedNs_ + (NowNs() - matchStartNs_) > allowanceNs_) spent_ = true;
    return !spent_;
}

void RegExprBudget::EndMatch() {
    usedNs_ += NowNs() - matchStartNs_;
    if (usedNs_ > allowanceNs_) spent_ = true;
}
