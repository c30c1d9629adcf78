#pragma once
// The engine time one page's parse may spend matching its patterns. Every RegExpr of that parse
// holds the same budget; the engine checks it at each match attempt (each start position it
// tries), so a page shaped to make the patterns scan the rest of the page from every link ends
// once the allowance is spent, instead of taking time quadratic in its size. Only time inside the
// engine counts, not the caller's work between matches. Once spent it stays spent: every later
// search with it finds nothing, and what was found before stands. One thread at a time.
#include <chrono>
#include <cstdint>

class RegExprBudget {
public:
    // A page's allowance: well under a second, so a parse on the window's thread stays short.
    static constexpr std::chrono::milliseconds kPageAllowance{500};

    explicit RegExprBudget(std::chrono::nanoseconds allowance = kPageAllowance);
    bool Spent() const { return spent_; }

    // Called by RegExpr around each engine call, and by the engine at each match attempt.
    void BeginMatch();
    bool AttemptAllowed();  // false (and spent from now on) once the allowance is used up
    void EndMatch();

private:
    int64_t allowanceNs_;
    int64_t usedNs_ = 0;        // by finished engine calls
    int64_t matchStartNs_ = 0;  // of the engine call under way
    bool spent_ = false;
};
