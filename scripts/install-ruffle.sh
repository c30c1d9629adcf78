#!/usr/bin/env bash
# Installs the Ruffle Flash player (npm @ruffle-rs/ruffle) into node_modules/ of the source tree,
# where the Flash helper program finds ruffle.js with its core and .wasm files as local files.
# Idempotent: asks npm only when that version is not there yet.
set -euo pipefail
cd "$(dirname "$0")/.."

version=0.6.0
dir=node_modules/@ruffle-rs/ruffle
if [ -f "$dir/ruffle.js" ] && grep -Eq "\"version\"[[:space:]]*:[[:space:]]*\"${version//./\\.}\"" "$dir/package.json" 2>/dev/null; then
  echo "install-ruffle: Ruffle $version present"
  exit 0
fi
npm install --no-save --no-package-lock --no-audit --no-fund --prefix . "@ruffle-rs/ruffle@$version"
test -f "$dir/ruffle.js"
echo "install-ruffle: Ruffle $version installed in $dir"
