#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with private HOME and XDG folders.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}

source scripts/test-env.sh

status=0
# First the threaded tests under AddressSanitizer (ASAN=0 skips it) and a minute of fuzzing per
# input reader (FUZZ_SECONDS=0 skips it); the full test run comes last so its summary closes the output.
if [ $# -eq 0 ] && [ "${ASAN:-1}" != 0 ]; then
  scripts/test-asan.sh || status=1
fi
if [ $# -eq 0 ] && [ "${FUZZ_SECONDS:-60}" != 0 ]; then
  scripts/fuzz.sh "${FUZZ_SECONDS:-60}" || status=1
fi
(cd "$BUILD_DIR" && ctest --output-on-failure -j2 "$@") || status=$?
exit "$status"
