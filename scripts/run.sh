#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo catalogue once, starts the demo music service
# on 127.0.0.1:8686 (the program's built-in service address) and then the program; the service
# stops when the program ends.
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

if curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$port/control/mirrors"; then
  echo "run: a demo service already answers on 127.0.0.1:$port; using it"
else
  log="$BUILD_DIR/demo-service.log"
  "$service" --port "$port" --catalogue "$catalogue" >"$log" 2>&1 &
  service_pid=$!
  trap 'kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$port/control/mirrors" && break
    if ! kill -0 "$service_pid" 2>/dev/null; then
      echo "run: the demo service did not start:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.2
  done
  if ! curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$port/control/mirrors"; then
    echo "run: the demo service does not answer on 127.0.0.1:$port (log: $log)" >&2
    exit 1
  fi
  echo "run: demo service on http://127.0.0.1:$port/ (log: $log)"
fi

status=0
"$program" || status=$?
exit "$status"
