#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz (or $FUZZ_BUILD_DIR) and runs each for
# SECONDS (default $FUZZ_SECONDS, else 60) from its committed seed corpus in fuzz/corpus/<target>/. New inputs found
# go to a scratch corpus, so the committed seeds stay small; a crash leaves its input in
# build/fuzz/crashes/<target>/ and makes the script fail.
#   scripts/fuzz.sh [SECONDS] [TARGET...]      targets: lrc ini cleanhtml search chart
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-60}}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(lrc ini cleanhtml search chart)
build=${FUZZ_BUILD_DIR:-build/fuzz}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLO_BUILD_FUZZ=ON -DVORLO_BUILD_TESTS=OFF -DVORLO_BUILD_BENCH=OFF -DVORLO_BUILD_FLASH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/%/_fuzz}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
failed=()
for t in "${targets[@]}"; do
  scratch="$build/corpus/$t" crashes="$build/crashes/$t"
  mkdir -p "$scratch" "$crashes"
  echo "fuzz: $t for ${seconds}s (seeds fuzz/corpus/$t: $(ls fuzz/corpus/$t | wc -l) files)"
  # Page parses get inputs of up to 4 MB, large enough for the shapes that backtrack across the
  # whole page; their pattern work has a budget of well under a second, so an input that takes
  # 5 s is a hang worth a report.
  max_len=65536
  case $t in search|chart) max_len=$((4 * 1024 * 1024)) ;; esac
  if ! "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=4096 -max_len="$max_len" \
       -print_final_stats=1 -artifact_prefix="$crashes/" "$scratch" "fuzz/corpus/$t" 2>"$build/$t.log"; then
    failed+=("$t")
    tail -n 60 "$build/$t.log" >&2
  fi
  grep -aE '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$build/$t.log" | tail -n 3 | tr '\n' ' ' || true
  echo
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: FAILED: ${failed[*]} (inputs in $build/crashes/)" >&2
  exit 1
fi
echo "fuzz: all targets ran ${seconds}s without a finding"
