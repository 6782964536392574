#!/usr/bin/env bash
# Sets hostile clients (tests/server/HostileClients.cpp) on the real journal-server with its default settings and
# prints each figure beside its goal:
#   a normal client making requests one after another for 30 s while 1,000 connections trickle their headers a byte
#   every 3 s, 1,000 TCP connections stay idle and 200 TLS handshakes are left half done: every answer, the 99th
#   percentile within 3 times the quiet one, the server's memory under 200 MB;
#   eight uploads of 50 MiB at once: refused, the server's memory raised by less than 64 MB;
#   a flood of 10,000 connections from 50 addresses, each sending 10 bytes of a ClientHello: every answer of the
#   normal client within 2 s, the server's memory at most 300 MB, and within 50 MB of the quiet figure 15 s after
#   they closed;
#   40 slow readers from 5 addresses, each asking for a journal of 100,000 records without compression and reading
#   16 bytes a second: every all_workshop of the normal client within 2 s.
# The hostile connections come from 127.0.0.2 on, the normal client from 127.0.0.1.
# Usage: bench/server/hostile-network.sh [BUILD_DIR]   (default build/ci; needs journal-server, hostile_clients and
# server_bench_fill built). SECONDS_LOADED=N shortens the loaded runs.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$source_dir/build/ci}" && pwd)
server=$build/server/app/journal-server
hostile_clients=$build/tests/server/hostile_clients
fill=$build/bench/server/server_bench_fill
seconds=${SECONDS_LOADED:-30}
for program in "$server" "$hostile_clients" "$fill"; do
  [ -x "$program" ] || { echo "build $(basename "$program") first (cmake --build --preset ci)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/journal-hostile-bench.XXXXXX)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
# The load's own connections, thousands of them, need file descriptors as the server does.
ulimit -n "$(ulimit -Hn)"
source "$source_dir/tests/server/server-process.sh"

run() { # NAME DATA-DIR ARGS...: a fresh server on DATA-DIR, the clients with ARGS, their figures to $work/NAME
  local name=$1 data=$2
  shift 2
  [ -n "$pid" ] && kill "$pid" && wait "$pid" 2>/dev/null || true
  start_server "$work/server-$name" --data-dir "$data" --demo
  "$hostile_clients" --port "$port" --ca "$data/tls/ca.pem" --pid "$pid" "$@" | tee "$work/$name"
}

mkdir -p "$work/journal"
"$fill" "sqlite:$work/journal/journal.sqlite3" 100000 1000

run load "$work/data" --quiet-seconds 10 --seconds "$seconds" --trickling 1000 --idle 1000 --half-handshakes 200
run uploads "$work/data" --quiet-seconds 2 --seconds 10 --uploads 8 --upload-mib 50
run flood "$work/data" --quiet-seconds 5 --seconds "$seconds" --half-handshakes 10000 --addresses 50 \
  --after-seconds 15
run slow "$work/journal" --quiet-seconds 5 --seconds "$seconds" --slow-readers 40 --addresses 5

figure() { # NAME PATTERN: the number after PATTERN in the figures of NAME
  sed -n "s/.*$2 \([0-9.]*\).*/\1/p" "$work/$1" | head -1
}
verdict() { awk -v value="$1" -v goal="$2" 'BEGIN { print (value + 0 <= goal + 0) ? "met" : "MISSED" }'; }

failed_in() { sed -n 's/^normal client loaded: [0-9]* answered, \([0-9]*\) failed.*/\1/p' "$work/$1"; }
failed=$(failed_in load)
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
for name in flood slow; do
  worst=$(figure "$name" worst)
  printf '%-70s %12s %10s %s\n' "$name: normal requests failed" "$(failed_in "$name")" 0 "$(verdict "$(failed_in "$name")" 0)"
  printf '%-70s %12s %10s %s\n' "$name: the slowest normal answer, ms" "$worst" 2000 "$(verdict "$worst" 2000)"
done
flood_peak=$(sed -n 's/.*quiet, \([0-9.]*\) MB at most.*/\1/p' "$work/flood")
flood_after=$(sed -n 's/.*after the load: [0-9.]* MB (+*\(-*[0-9.]*\) MB against quiet).*/\1/p' "$work/flood")
printf '%-70s %12s %10s %s\n' "flood: server memory at most, MB" "$flood_peak" 300 "$(verdict "$flood_peak" 300)"
printf '%-70s %12s %10s %s\n' "flood: server memory 15 s after, against quiet, MB" "$flood_after" 50 \
  "$(verdict "$flood_after" 50)"
slow_peak=$(sed -n 's/.*quiet, \([0-9.]*\) MB at most.*/\1/p' "$work/slow")
echo "slow readers: server memory at most $slow_peak MB; $(grep -c ' all_service client-gone ' "$work/server-slow.err") answers dropped"
echo "refused uploads: $(grep -c ' http-413 ' "$work/server-uploads.err") answered 413"

# The refusals and what must not be refused, one request each on the server of the last run.
ca=$work/journal/tls/ca.pem
post() { # DATA [CURL-ARGS...]: "STATUS BODY" of a post of the form data=DATA&key=...
  local data=$1
  shift
  curl -sS --cacert "$ca" -o "$work/answer" -w '%{http_code}' "https://localhost:$port/api/index" "$@" \
    --data-urlencode "data=$data" --data-urlencode "key=${KEY:-QmWrTsXnPdKa}"
  printf ' %s' "$(head -c 100 "$work/answer")"
}
repeat() { printf "%$2s" | sed "s/ /$1/g"; }
machine=$(KEY= post '{"command":"all_machine"}' >/dev/null; grep -o '"Id":"[0-9]*"' "$work/answer" | head -1 | tr -dc 0-9)
echo
for character in — № 😀 Ж; do
  save='{"command":"save_service","id_service":"0","id_machine_service":"'$machine'","description_service":"'
  save+=$(repeat "$character" 1000)'","ids_repairman_service":"{\"ids_repairman\":[]}","start_date_service":"01.02.2026",'
  save+='"start_time_service":"08:00:00"}'
  echo "a record of 1,000 characters $character (must be served): $(post "$save" | head -c 40)"
done
head -c $((2 << 20)) /dev/zero | tr '\0' a >"$work/big"
echo "a body of 2 MiB, chunked, content type in capitals (413): $(curl -sS --cacert "$ca" -o /dev/null -w '%{http_code}' \
  -H 'Transfer-Encoding: chunked' -H 'Content-Type: APPLICATION/X-WWW-FORM-URLENCODED' --data-binary @"$work/big" \
  "https://localhost:$port/api/index")"
flood=()
for i in $(seq 2000); do flood+=(-H "X-Flood-$i: 1"); done
echo "2,000 header lines (431): $(post '{"command":"all_workshop"}' "${flood[@]}")"
echo "Range: bytes=0-10 (the whole answer): $(post '{"command":"all_workshop"}' -H 'Range: bytes=0-10' | head -c 30)"
printf '{"command":"search_machine","search":"%s"}' "$(repeat а 100000)" >"$work/search"
echo "a search of 100,000 characters (refused): $(curl -sS --cacert "$ca" "https://localhost:$port/api/index" \
  --data-urlencode "data@$work/search" --data-urlencode 'key=QmWrTsXnPdKa' -w ' %{http_code}' | head -c 120)"
echo "a title with a NUL (refused): $(post '{"command":"save_workshop","id_workshop":"0","name_workshop":"\u0000Цех",
  "description_workshop":"","date_workshop":"01.02.1990"}')"
for _ in $(seq 21); do KEY=guess post '{"command":"all_workshop"}' --interface 127.0.0.2 >/dev/null; done
echo "the 22nd guess from 127.0.0.2 (429): $(post '{"command":"all_workshop"}' --interface 127.0.0.2 | head -c 60)"
echo "meanwhile from 127.0.0.1 (served): $(post '{"command":"all_workshop"}' | head -c 30)"
