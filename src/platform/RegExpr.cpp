#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/RegExpr.h"

#include "platform/RegExprBudget.h"
#include "platform/RegExprPattern.h"
#include "platform/TextCodec.h"

#include <pcre2.h>

#include <list>
#include <utility>

namespace {

// A runaway backtrack gives up instead of freezing the caller; page patterns stay far below these.
// With them the worst backtrack ends in about 25 ms with the JIT, 0.2 s in the interpreter.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 100'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;  // the interpreter's backtracking memory
constexpr size_t kCacheSize = 32;

struct CompiledPattern {
    pcre2_code* code = nullptr;
    ~CompiledPattern() { pcre2_code_free(code); }
};
using CompiledPtr = std::shared_ptr<const CompiledPattern>;

pcre2_code* CompileText(const std::string& text, uint32_t options, int& error, PCRE2_SIZE& errorOffset) {
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options, &error, &errorOffset,
                         nullptr);
}

CompiledPtr Compile(std::string_view pattern, RegExpr::Mode mode) {
    const bool lazy = mode == RegExpr::Mode::LazyCaseless;
    const std::string text = RewritePattern(pattern, lazy);
    uint32_t options = PCRE2_UTF | PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY;
    if (lazy) options |= PCRE2_UNGREEDY;
    if (mode != RegExpr::Mode::Default) options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    // The plain text decides whether the pattern is valid (and where it is not); the form with the
    // attempt callout is what runs. The rare valid pattern that cannot take the wrapping (a trailing
    // comment in extended mode) runs plain, without a budget check.
    pcre2_code* code = CompileText(text, options, error, errorOffset);
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        throw RegExprError(std::string(reinterpret_cast<char*>(message)) + " at offset " + std::to_string(errorOffset));
    }
    if (pcre2_code* withCallout = CompileText(WithAttemptCallout(text), options, error, errorOffset)) {
        pcre2_code_free(code);
        code = withCallout;
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // when the JIT is missing, the interpreter runs
    auto compiled = std::make_shared<CompiledPattern>();
    compiled->code = code;
    return compiled;
}

// Patterns are used many times over (one per parse, one per LRC line); compiling each once per
// thread keeps the JIT's compile cost out of those loops.
CompiledPtr CompileCached(std::string_view pattern, RegExpr::Mode mode) {
    struct Entry {
        std::string pattern;
        RegExpr::Mode mode;
        CompiledPtr compiled;
    };
    thread_local std::list<Entry> cache;  // most recently used first
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->mode == mode && it->pattern == pattern) {
            cache.splice(cache.begin(), cache, it);
            return it->compiled;
        }
    }
    CompiledPtr compiled = Compile(pattern, mode);
    cache.push_front(Entry{std::string(pattern), mode, compiled});
    if (cache.size() > kCacheSize) cache.pop_back();
    return compiled;
}

// Limits and JIT stack, one set per thread.
class MatchSetup {
public:
    MatchSetup() {
        context_ = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(context_, kMatchLimit);
        pcre2_set_depth_limit(context_, kDepthLimit);
        pcre2_set_heap_limit(context_, kHeapLimitKiB);
        jitStack_ = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
        if (jitStack_) pcre2_jit_stack_assign(context_, nullptr, jitStack_);
    }
    ~MatchSetup() {
        pcre2_match_context_free(context_);
        pcre2_jit_stack_free(jitStack_);
    }
    pcre2_match_context* Context() const { return context_; }

private:
    pcre2_match_context* context_ = nullptr;
    pcre2_jit_stack* jitStack_ = nullptr;
};

int CheckBudgetAtAttempt(pcre2_callout_block*, void* budget) {
    return static_cast<RegExprBudget*>(budget)->AttemptAllowed() ? 0 : PCRE2_ERROR_CALLOUT;
}

// The thread's match context, checking `budget` at each match attempt (none: no check).
pcre2_match_context* ThreadMatchContext(RegExprBudget* budget) {
    thread_local MatchSetup setup;
    pcre2_set_callout(setup.Context(), budget ? &CheckBudgetAtAttempt : nullptr, budget);
    return setup.Context();
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

struct RegExpr::Impl {
    CompiledPtr compiled;
    RegExprBudget* budget = nullptr;
    pcre2_match_data* data = nullptr;
    std::string_view subject;
    bool subjectValid = false;  // valid UTF-8: PCRE2 need not check it again on every search
    int groups = -1;            // pcre2_match's count of set pairs, or -1 without a current match

    ~Impl() { pcre2_match_data_free(data); }

    bool MatchFrom(size_t start) {
        groups = -1;
        if (start > subject.size() || (budget && budget->Spent())) return false;
        while (start < subject.size() && IsContinuationByte(subject[start])) ++start;
        const uint32_t options = subjectValid ? PCRE2_NO_UTF_CHECK : 0;
        auto run = [&](uint32_t extra) {
            return pcre2_match(compiled->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                               options | extra, data, ThreadMatchContext(budget));
        };
        if (budget) budget->BeginMatch();
        int rc = run(0);
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT) rc = run(PCRE2_NO_JIT);
        if (budget) budget->EndMatch();
        if (rc <= 0) return false;  // no match, a limit hit, a spent budget, or text that is not UTF-8
        groups = rc;
        return true;
    }
};

RegExpr::RegExpr(std::string_view pattern, Mode mode, RegExprBudget* budget) : d(std::make_unique<Impl>()) {
    d->compiled = CompileCached(pattern, mode);
    d->budget = budget;
    d->data = pcre2_match_data_create_from_pattern(d->compiled->code, nullptr);
    if (!d->data) throw std::bad_alloc();
}

RegExpr::~RegExpr() = default;
RegExpr::RegExpr(RegExpr&&) noexcept = default;
RegExpr& RegExpr::operator=(RegExpr&&) noexcept = default;

bool RegExpr::Exec(std::string_view subject, size_t from) {
    d->subject = subject;
    d->subjectValid = IsValidUtf8(subject);
    return d->MatchFrom(from);
}

bool RegExpr::ExecNext() {
    if (d->groups < 0) return false;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(d->data);
    size_t next = ov[1];
    if (ov[0] == ov[1]) {  // an empty match: one whole character further
        if (next >= d->subject.size()) {
            d->groups = -1;
            return false;
        }
        ++next;
        while (next < d->subject.size() && IsContinuationByte(d->subject[next])) ++next;
    }
    return d->MatchFrom(next);
}

int RegExpr::HighestGroup() const {
    return d->groups < 0 ? 0 : d->groups - 1;
}

size_t RegExpr::MatchPos(int n) const {
    if (n < 0 || n > HighestGroup() || d->groups < 0) return std::string_view::npos;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(d->data);
    return ov[2 * n] == PCRE2_UNSET ? std::string_view::npos : ov[2 * n];
}

size_t RegExpr::MatchLen(int n) const {
    const size_t pos = MatchPos(n);
    if (pos == std::string_view::npos) return 0;
    return pcre2_get_ovector_pointer(d->data)[2 * n + 1] - pos;
}

std::string RegExpr::Group(int n) const {
    const size_t pos = MatchPos(n);
    if (pos == std::string_view::npos) return {};
    return std::string(d->subject.substr(pos, MatchLen(n)));
}
