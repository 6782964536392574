#!/usr/bin/env bash
# Sets hostile clients (tests/server/HostileClients.cpp) on the real journal-server with its default settings and
# prints each figure beside its goal:
#   a normal client making requests one after another for 30 s while 1,000 connections trickle their headers a byte
#   every 3 s, 1,000 TCP connections stay idle and 200 TLS handshakes are left half done: every answer, the 99th
#   percentile within 3 times the quiet one, the server's memory under 200 MB;
#   eight uploads of 50 MiB at once: refused, the server's memory raised by less than 64 MB.
# Usage: bench/server/hostile-network.sh [BUILD_DIR]   (default build/ci; needs journal-server and hostile_clients
# built). SECONDS_LOADED=N shortens the loaded run.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$source_dir/build/ci}" && pwd)
server=$build/server/app/journal-server
hostile_clients=$build/tests/server/hostile_clients
seconds=${SECONDS_LOADED:-30}
for program in "$server" "$hostile_clients"; do
  [ -x "$program" ] || { echo "build $(basename "$program") first (cmake --build --preset ci)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/journal-hostile-bench.XXXXXX)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
# The load's own connections, thousands of them, need file descriptors as the server does.
ulimit -n "$(ulimit -Hn)"
source "$source_dir/tests/server/server-process.sh"

run() { # NAME ARGS...: a fresh server, the clients with ARGS, their figures to $work/NAME
  local name=$1
  shift
  [ -n "$pid" ] && kill "$pid" && wait "$pid" 2>/dev/null || true
  start_server "$work/server-$name" --data-dir "$work/data" --demo
  "$hostile_clients" --port "$port" --ca "$work/data/tls/ca.pem" --pid "$pid" "$@" | tee "$work/$name"
}

run load --quiet-seconds 10 --seconds "$seconds" --trickling 1000 --idle 1000 --half-handshakes 200
run uploads --quiet-seconds 2 --seconds 10 --uploads 8 --upload-mib 50

figure() { # NAME PATTERN: the number after PATTERN in the figures of NAME
  sed -n "s/.*$2 \([0-9.]*\).*/\1/p" "$work/$1" | head -1
}
verdict() { awk -v value="$1" -v goal="$2" 'BEGIN { print (value + 0 <= goal + 0) ? "met" : "MISSED" }'; }

failed=$(sed -n 's/^normal client loaded: [0-9]* answered, \([0-9]*\) failed.*/\1/p' "$work/load")
ratio=$(figure load "p99 ratio")
memory=$(sed -n "s/^server memory: \([0-9.]*\) MB quiet.*/\1/p" "$work/load")
peak=$(sed -n 's/.*quiet, \([0-9.]*\) MB at most.*/\1/p' "$work/load")
raised=$(sed -n 's/.*(+\([0-9.]*\) MB).*/\1/p' "$work/uploads")
echo
printf '%-70s %12s %10s %s\n' "goal" "figure" "limit" ""
printf '%-70s %12s %10s %s\n' "normal requests failed under the load" "$failed" 0 "$(verdict "$failed" 0)"
printf '%-70s %12s %10s %s\n' "p99 under the load / p99 quiet" "$ratio" 3 "$(verdict "$ratio" 3)"
printf '%-70s %12s %10s %s\n' "server memory under the load, MB (quiet: $memory)" "$peak" 200 "$(verdict "$peak" 200)"
printf '%-70s %12s %10s %s\n' "server memory raised by 8 uploads of 50 MiB, MB" "$raised" 64 "$(verdict "$raised" 64)"
echo "refused uploads: $(grep -c ' http-413 ' "$work/server-uploads.err") answered 413"
