#!/usr/bin/env bash
# Resident memory of the program in one run, under a private Xvfb: idle, after a song has played a
# few seconds, with a Flash movie shown on the Flash page (and the memory of the helper processes
# showing it), and after leaving that page, with the helper processes still left then. The clicks
# are made by a driver plug-in inside the program (bench/memory/MemoryDriverPlugin.cpp); sound goes
# to the null sink of a private PulseAudio server.
#
#   bench/memory.sh                      # build/ (BUILD_DIR)
#   SONG_SECONDS=10 bench/memory.sh      # the song plays 10 s before its figure (3)
#   SMAPS_OUT=/tmp/smaps bench/memory.sh # also keeps the program's /proc/PID/smaps at each figure
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
SONG_SECONDS=${SONG_SECONDS:-3}
program=$BUILD_DIR/vorlo
plugins=$(realpath "$BUILD_DIR")/bench-plugins
for f in "$program" "$plugins/generic/libvorlo_memory_driver.so" "$BUILD_DIR/vorlo-flashview"; do
  [ -e "$f" ] || { echo "memory: $f is missing; build first (scripts/build.sh)" >&2; exit 1; }
done
[ -e node_modules/@ruffle-rs/ruffle/ruffle.js ] ||
  echo "memory: Ruffle is not installed (scripts/install-ruffle.sh): the Flash page cannot play" >&2

. bench/xvfb-scratch.sh
pulse_pid=
vorlo_pid=
cleanup() {
  [ -n "$vorlo_pid" ] && stop_program
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null && wait "$pulse_pid" 2>/dev/null || true
  scratch_cleanup
}
trap cleanup EXIT

# The program's end, as the session's end asks it; killed when it does not end in 10 s.
stop_program() {
  kill "$vorlo_pid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$vorlo_pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$vorlo_pid" 2>/dev/null || true
  wait "$vorlo_pid" 2>/dev/null || true
  vorlo_pid=
}

# Sound to nowhere: a PulseAudio server of our own with a null sink.
mkdir -p "$scratch/pulse/run" "$scratch/pulse/home" && chmod 700 "$scratch/pulse/run"
XDG_RUNTIME_DIR=$scratch/pulse/run HOME=$scratch/pulse/home pulseaudio --daemonize=no --exit-idle-time=-1 \
  --system=false -n --disable-shm=yes -L "module-null-sink sink_name=bench_null" \
  -L "module-native-protocol-unix auth-anonymous=1" >"$scratch/pulse.log" 2>&1 &
pulse_pid=$!
export PULSE_SERVER=unix:$scratch/pulse/run/pulse/native
for _ in $(seq 150); do timeout 5 pactl info >/dev/null 2>&1 && break; sleep 0.1; done
timeout 5 pactl info >/dev/null 2>&1 || { echo "memory: pulseaudio did not start: $(cat "$scratch/pulse.log")" >&2; exit 1; }

# The play list: a song of half a minute with its lyrics, and a Flash movie of a few seconds.
ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=22050 -t 30 -c:a libmp3lame -b:a 32k "$songs/song.mp3"
ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=12 -f lavfi -i sine=frequency=330:sample_rate=22050 -t 5 \
  -c:v flv1 -q:v 8 -c:a libmp3lame -b:a 32k "$songs/movie.swf"
for s in $(seq 0 2 28); do printf '[00:%02d.00]line %d\n' "$s" "$s"; done > "$songs/song.lrc"
printf '[Associate]\n%s=%s\n' "$songs/song.mp3" "$songs/song.lrc" > "$songs/LrcAss.ini"

go=$scratch/go
log=$scratch/program.log
QT_QPA_GENERIC_PLUGINS=vorlo-memory-driver QT_PLUGIN_PATH=$plugins VORLO_BENCH_GO=$go \
  VORLO_BENCH_SONG_SECONDS=$SONG_SECONDS "$app/vorlo" >"$log" 2>"$scratch/program.err" &
vorlo_pid=$!

# Waits for the driver's line "memory-driver: $1"; a failure or the program's end stops the run.
wait_for() {
  for _ in $(seq 1800); do
    grep -qxF "memory-driver: $1" "$log" && return 0
    if grep -q '^memory-driver: failed' "$log" || ! kill -0 "$vorlo_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "memory: no \"$1\": $(grep '^memory-driver: failed' "$log" || echo 'the program ended or took over 3 minutes')" >&2
  tail -20 "$scratch/program.err" >&2
  exit 1
}
go_on() { : > "$go"; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
mb() { echo $(($1 / 1024)); }
keep_smaps() { if [ -n "${SMAPS_OUT:-}" ]; then mkdir -p "$SMAPS_OUT" && cp "/proc/$vorlo_pid/smaps" "$SMAPS_OUT/$1.smaps"; fi; }

# "pid rss-kB name" of every process the program started, at any depth, and of any Flash helper that
# was started from it and has lost its parent (it still has the driver's go-file name in its environment).
helpers() {
  {
    ps -e -o pid=,ppid=,rss=,comm= | awk -v root="$vorlo_pid" '
      { pid[NR] = $1; ppid[NR] = $2; rss[NR] = $3; name[NR] = $4 }
      END {
        inside[root] = 1
        do {
          grew = 0
          for (i = 1; i <= NR; i++)
            if (!(pid[i] in inside) && (ppid[i] in inside)) { inside[pid[i]] = 1; grew = 1; print pid[i], rss[i], name[i] }
        } while (grew)
      }'
    for p in $(pgrep -x vorlo-flashview; pgrep -x QtWebEngineProc); do
      if (tr '\0' '\n' < "/proc/$p/environ") 2>/dev/null | grep -qxF "VORLO_BENCH_GO=$go"; then
        echo "$p $(rss_kb "$p") $(cat "/proc/$p/comm" 2>/dev/null)"
      fi
    done
  } | sort -u -k1,1n
}
helpers_kb() { helpers | awk '{s += $2} END {print s + 0}'; }
# The helpers' proportional share: their RSS counts the pages they share with each other every time.
helpers_pss_kb() {
  helpers | while read -r p _; do awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || true; done |
    awk '{s += $1} END {print s + 0}'
}

wait_for idle
sleep 3
idle=$(rss_kb "$vorlo_pid")
keep_smaps idle
go_on

wait_for "song playing"
song=$(rss_kb "$vorlo_pid")
keep_smaps song
go_on

wait_for "flash shown"
flash=$(rss_kb "$vorlo_pid")
flash_helpers=$(helpers_kb)
flash_helpers_pss=$(helpers_pss_kb)
shown_list=$(helpers)
keep_smaps flash
go_on
left_at=$(date +%s%3N)

# The page ends its helper at once and kills it after 3 s if it lingers: 3 s more to settle.
wait_for "flash left"
for _ in $(seq 60); do [ -z "$(helpers)" ] && break; sleep 0.1; done
gone_ms=$(($(date +%s%3N) - left_at))
sleep 3
left=$(rss_kb "$vorlo_pid")
left_list=$(helpers)
keep_smaps left

echo "RSS idle: $(mb "$idle") MB"
echo "RSS after a song: $(mb "$song") MB"
echo "RSS with Flash shown: $(mb "$flash") MB (+ helpers: $(mb "$flash_helpers") MB)"
echo "RSS after leaving Flash: $(mb "$left") MB, helper processes left: $(grep -c . <<< "$left_list" || true)"
echo "helper processes with Flash shown: $(mb "$flash_helpers_pss") MB proportional share (PSS); each (pid, RSS kB, name):"
sed 's/^/  /' <<< "$shown_list"
if [ -z "$left_list" ]; then
  echo "helper processes gone $gone_ms ms after the page was left (measured in 0.1 s steps)"
else
  echo "helper processes left $((gone_ms / 1000 + 3)) s after the page was left:"
  sed 's/^/  /' <<< "$left_list"
fi
