#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo catalogue once, starts the demo music service
# on 127.0.0.1:8686 (the program's built-in service address) and then the program; the service
# stops when the program ends. A demo service already running there is used; any other program
# holding the port stops the run with a message.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
port=8686
catalogue="${XDG_CACHE_HOME:-$HOME/.cache}/vorlo-demo"
service="$BUILD_DIR/tools/demo-service/vorlo-demo-service"
program="$BUILD_DIR/vorlo"

if [ ! -x "$program" ]; then
  echo "run: the build did not produce $program" >&2
  exit 1
fi
scripts/make-demo-catalogue.sh "$catalogue"

# Only the demo service lists its mirrors ("good<TAB>..." among them) at this address.
is_demo_service() {
  curl -sf --max-time 2 "http://127.0.0.1:$port/control/mirrors" 2>/dev/null | grep -q "^good"$'\t'
}
# Something accepts connections on the port (curl's exit status 7: nothing listens).
port_taken() {
  local rc=0
  curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$port/" || rc=$?
  [ "$rc" -ne 7 ]
}

if is_demo_service; then
  echo "run: the demo service already runs on 127.0.0.1:$port; using it"
elif port_taken; then
  echo "run: port $port on 127.0.0.1 is held by another program that is not the demo service." >&2
  echo "run: the program expects its music service there; stop that program and run again" >&2
  echo "run: (ss -ltnp 'sport = :$port' shows which process holds it)." >&2
  exit 1
else
  log="$BUILD_DIR/demo-service.log"
  "$service" --port "$port" --catalogue "$catalogue" >"$log" 2>&1 &
  service_pid=$!
  trap 'kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    is_demo_service && break
    if ! kill -0 "$service_pid" 2>/dev/null; then
      echo "run: the demo service did not start:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.2
  done
  if ! is_demo_service; then
    echo "run: the demo service does not answer on 127.0.0.1:$port (log: $log)" >&2
    exit 1
  fi
  echo "run: demo service on http://127.0.0.1:$port/ (log: $log)"
fi

status=0
"$program" || status=$?
exit "$status"
