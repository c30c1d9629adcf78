#pragma once
// Regular expressions over PCRE2 in UTF-8 mode.
// Default mode: case-sensitive, greedy (a "?" after a quantifier makes it lazy), "." matches line
// breaks, "^"/"$" only at the ends of the whole input. Caseless mode: the same, letters without
// regard to case. LazyCaseless mode: every quantifier lazy (a "?" after a quantifier keeps it
// lazy), letters without regard to case.
// A match-limit error of the engine counts as "no further match", and so does a spent budget: a
// RegExpr given a RegExprBudget stops searching once that budget is spent. An invalid pattern
// throws RegExprError.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

class RegExprBudget;

class RegExprError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

class RegExpr {
public:
    enum class Mode { Default, Caseless, LazyCaseless };
    // `budget` (none: no budget, only the engine's own limits per attempt) must outlive this object.
    explicit RegExpr(std::string_view pattern, Mode mode = Mode::Default, RegExprBudget* budget = nullptr);
    ~RegExpr();
    RegExpr(RegExpr&&) noexcept;
    RegExpr& operator=(RegExpr&&) noexcept;

    // First match at or after byte offset `from` of `subject` (which must stay alive while used).
    bool Exec(std::string_view subject, size_t from = 0);
    // Next match: where the last one ended, one character further after an empty match.
    bool ExecNext();

    // Highest group number that captured something in the current match (0 when only the whole match).
    int HighestGroup() const;
    std::string Group(int n) const;    // empty when the group did not take part
    size_t MatchPos(int n = 0) const;  // byte offset in the subject; npos when the group did not take part
    size_t MatchLen(int n = 0) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
