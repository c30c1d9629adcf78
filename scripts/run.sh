#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo music service and then the program;
# the service stops when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
exec "$BUILD_DIR/vorlo"
