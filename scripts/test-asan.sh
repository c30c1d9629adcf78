#!/usr/bin/env bash
# Builds with AddressSanitizer into build/asan (or $ASAN_BUILD_DIR) and runs the tests that
# exercise worker threads the most: the download jobs (transfers, address lookup, scheduling,
# stopping and deleting while workers run), the song lists (search and chart workers, the wait
# window), the thread class itself, and the whole program ending while transfers and the chart
# refresh still run. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
build=${ASAN_BUILD_DIR:-build/asan}

tests=(tthread_test)
for f in tests/jobs/*_test.cpp tests/jobs/*_qtest.cpp tests/lists/*_test.cpp tests/lists/*_qtest.cpp; do
  [ -e "$f" ] && tests+=("$(basename "$f" .cpp)")
done
[ -e tests/e2e/e2e_exit_qtest.cpp ] && tests+=(e2e_exit_qtest)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLO_ASAN=ON \
  -DVORLO_BUILD_BENCH=OFF -DVORLO_BUILD_FLASH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${tests[@]}" vorlo-demo-service

source scripts/test-env.sh
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/asan-leaks.supp:print_suppressions=0}

regex="^($(IFS='|'; echo "${tests[*]}"))\$"
ctest --test-dir "$build" --output-on-failure -j2 -R "$regex" "$@"
