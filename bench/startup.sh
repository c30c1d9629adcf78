#!/usr/bin/env bash
# Start-up cost beside a plain Qt widgets program: both are started alternately RUNS times (7) under
# a private Xvfb; each run measures the time from launch to its main window being viewable and the
# resident memory 3 s later. Prints each run, the medians and their ratios, and the shared libraries
# the program has mapped once its window shows.
#
#   bench/startup.sh               # build/ (BUILD_DIR), 7 runs each
#   RUNS=15 bench/startup.sh
#   bench/startup.sh --memory      # then bench/memory.sh: memory after a song and after the Flash page
#
# The program runs from a scratch folder as a user who has set it up before: no wizard and a fresh
# chart cache, so no network is asked at start.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-7}
program=$BUILD_DIR/vorlo
minimal=$BUILD_DIR/bench/bench_minimal_window
for f in "$program" "$minimal"; do
  [ -x "$f" ] || { echo "startup: $f is missing; build first (scripts/build.sh)" >&2; exit 1; }
done

. bench/xvfb-scratch.sh

now_ms() { date +%s%3N; }

# Starts a command, waits until a viewable top-level window whose name contains $2 exists, and
# prints "<ms to viewable> <RSS kB 3 s later> <shared libraries mapped>".
measure() {
  local cmd=$1 title=$2 start pid id ms rss libs
  start=$(now_ms)
  "$cmd" >/dev/null 2>&1 &
  pid=$!
  ms=
  for _ in $(seq 4000); do
    id=$(xwininfo -root -tree 2>/dev/null | grep -F "$title" | awk '{print $1}' | head -1 || true)
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'; then
      ms=$(( $(now_ms) - start ))
      break
    fi
    sleep 0.005
  done
  sleep 3
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  libs=$(grep -oE '/[^ ]+\.so[.0-9]*$' "/proc/$pid/maps" 2>/dev/null | sort -u | wc -l)
  if [ "$cmd" = "$app/vorlo" ]; then
    grep -oE '/[^ ]+\.so[.0-9]*$' "/proc/$pid/maps" | sort -u > "$scratch/program-libs.txt" || true
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "${ms:-timeout} $rss $libs"
}

median() { sort -n | awk '{a[NR]=$1} END {if (NR==0) print 0; else print a[int((NR+1)/2)]}'; }

: > "$scratch/program.txt"
: > "$scratch/minimal.txt"
for i in $(seq "$RUNS"); do
  m=$(measure "$minimal" "vorlo-minimal-window")
  p=$(measure "$app/vorlo" "Ver:")
  read -r mt mr ml <<< "$m"
  read -r pt pr pl <<< "$p"
  echo "run $i: minimal $mt ms, $((mr / 1024)) MB, $ml libraries | program $pt ms, $((pr / 1024)) MB, $pl libraries"
  echo "$m" >> "$scratch/minimal.txt"
  echo "$p" >> "$scratch/program.txt"
done

mt=$(awk '{print $1}' "$scratch/minimal.txt" | median); pt=$(awk '{print $1}' "$scratch/program.txt" | median)
mr=$(awk '{print $2}' "$scratch/minimal.txt" | median); pr=$(awk '{print $2}' "$scratch/program.txt" | median)
ml=$(awk '{print $3}' "$scratch/minimal.txt" | median); pl=$(awk '{print $3}' "$scratch/program.txt" | median)
echo "median time to a viewable window: minimal $mt ms, program $pt ms, ratio $(awk -v a="$pt" -v b="$mt" 'BEGIN {printf "%.2f", b ? a / b : 0}')"
echo "median RSS 3 s after: minimal $((mr / 1024)) MB, program $((pr / 1024)) MB, ratio $(awk -v a="$pr" -v b="$mr" 'BEGIN {printf "%.2f", b ? a / b : 0}')"
echo "shared libraries mapped: minimal $ml, program $pl"
if [ -n "${LIBS_OUT:-}" ]; then cp "$scratch/program-libs.txt" "$LIBS_OUT"; fi
if [ "${1:-}" = --memory ]; then bench/memory.sh; fi
