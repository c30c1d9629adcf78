#pragma once
// How long a fetch may take in all and how large its body may be. A fetch past either bound fails
// the way a fetch that found nothing does; nothing partial is kept.
struct FetchBounds {
    long totalTimeoutMs = 0;     // 0: no deadline
    long long maxBodyBytes = 0;  // 0: no ceiling
};

// Search, chart, song and source list pages.
inline constexpr FetchBounds kPageBounds{30'000, 8LL * 1024 * 1024};
// The lyrics search page and LRC files.
inline constexpr FetchBounds kLyricsBounds{20'000, 2LL * 1024 * 1024};
