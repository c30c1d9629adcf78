#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# CI builds treat warnings as errors; a local build only shows them.
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CI:+-DVORLO_WERROR=ON} "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
