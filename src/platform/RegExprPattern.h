#pragma once
// Pattern text as PCRE2 should see it, so that it keeps the meaning our matching modes give it.
#include <string>
#include <string_view>

// \s and \S become the five blanks exactly (space, tab, LF, CR, FF; PCRE2 would add VT).
// With dropLazyMarks, a "?" that follows a quantifier is dropped: compiled as ungreedy, every
// quantifier is lazy already, and PCRE2 would read that "?" as "greedy".
std::string RewritePattern(std::string_view pattern, bool dropLazyMarks);

// The pattern with a callout where every match attempt begins, so a budget can be checked at each
// start position: "(?C)(?:pattern)", with the start-of-pattern settings such as "(*UTF)" kept in
// front. The group captures nothing, so group numbers stay as they were.
std::string WithAttemptCallout(std::string_view pattern);
