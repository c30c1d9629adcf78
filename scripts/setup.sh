#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent and non-interactive; asks apt only when something is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config ccache git
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools libqt6opengl6-dev
  qt6-webengine-dev qt6-translations-l10n
  libcurl4-openssl-dev libpcre2-dev libmpv-dev libasound2-dev libsecret-1-dev libtag1-dev
  libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei
  ffmpeg curl xvfb xauth x11-utils imagemagick trayer dbus-daemon
  pulseaudio pulseaudio-utils libasound2-plugins
  clang libclang-rt-14-dev
)
# Node.js may come from elsewhere on the machine; only ask Debian for it when it is absent.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
scripts/install-ruffle.sh || echo "setup: Ruffle was not installed; the Flash page will say it cannot play"
echo "setup: all packages present"
