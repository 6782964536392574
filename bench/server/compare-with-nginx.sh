#!/usr/bin/env bash
# Times the real journal-server against nginx serving the same answer bytes as a static file over HTTPS with the
# same certificate, a fresh TLS connection (one curl) per request, each request taken in turn with one of what it is
# compared with, and prints each ratio beside its goal:
#   all_service with 1,000, 10,000 and 100,000 records (goal: within 2x nginx on SQLite, 3x on PostgreSQL),
#   each sort_service order on 100,000 records (within 1.5x all_service),
#   search_machine on 100,000 machines (within 2x all_machine),
#   the server's peak memory answering all_service with 100,000 records (under 3x the answer), alone and with
#   several clients at once (not beyond the number of requests in flight).
# The journal lists are timed on an unchanged journal, which the server answers from the journal it kept, and right
# after a change (untimed), after which it reads and writes again the records the change touched: a save of one
# record, and an edit of a workshop, which touches the twentieth of the records made in its machines.
# Usage: bench/server/compare-with-nginx.sh [BUILD_DIR]   (default build/ci; needs journal-server and
# server_bench_fill built). RUNS=N sets the runs a figure is the median of (default 9); POSTGRES=0 skips
# PostgreSQL. Installs Debian's nginx-light when nginx is missing.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$source_dir/build/ci}" && pwd)
runs=${RUNS:-9}
postgres=${POSTGRES:-1}
concurrent=4
source "$source_dir/bench/server/nginx-side-by-side.sh"

# One timed request each: the server's answer, the server's answer right after a change (untimed), nginx's file.
server_once() { # COMMAND-JSON
  post "$1"
}
server_after() { # CHANGE-JSON COMMAND-JSON
  post "$1" >/dev/null
  post "$2"
}
# Keeps the server's answer as nginx's static file; fails unless it is a success.
keep_answer() { # COMMAND-JSON FILE
  post "$1" "$work/nginx/static/$2" >/dev/null
  chmod a+r "$work/nginx/static/$2"
  tail -c 16 "$work/nginx/static/$2" | grep -q '"success":true}$' ||
    { echo "the server refused $1: $(head -c 300 "$work/nginx/static/$2")" >&2; exit 1; }
}

# The ratio is that of the pairs; the ratio of the medians is shown beside it.
row() { # WHAT GOAL OURS REFERENCE (commands as side_by_side takes them)
  local ours reference ratio
  read -r ours reference ratio _ < <(side_by_side "$3" "$4")
  awk -v what="$1" -v ours="$ours" -v ref="$reference" -v ratio="$ratio" -v goal="$2" 'BEGIN {
    printf "%-46s %9.3f s %9.3f s %7.2fx %7.2fx  %-6s %s\n", what, ours, ref, ours / ref, ratio, "<= " goal "x",
      ratio <= goal ? "met" : "MISSED"
  }'
}

header() {
  printf '\n%-46s %11s %11s %8s %8s  %s\n' "$1" "server" "$2" "medians" "ratio" "goal"
}

peak_kib() { grep VmHWM "/proc/$server_pid/status" | awk '{ print $2 }'; }

# Peak resident memory of the server while answering `clients` all_service requests at once.
measure_memory() { # ANSWER-FILE
  local bytes single together
  bytes=$(stat -c %s "$1")
  echo 5 >"/proc/$server_pid/clear_refs"
  post '{"command":"all_service"}' >/dev/null
  single=$(peak_kib)
  echo 5 >"/proc/$server_pid/clear_refs"
  local clients=()
  for _ in $(seq "$concurrent"); do
    post '{"command":"all_service"}' >/dev/null &
    clients+=($!)
  done
  wait "${clients[@]}"
  together=$(peak_kib)
  awk -v bytes="$bytes" -v single="$single" -v together="$together" -v clients="$concurrent" 'BEGIN {
    mib = 1024 * 1024
    printf "\nmemory, all_service with 100,000 records (answer %.1f MiB):\n", bytes / mib
    printf "  peak RSS, one request            %7.1f MiB = %.2fx the answer   goal < 3x    %s\n",
      single / 1024, single * 1024 / bytes, single * 1024 < 3 * bytes ? "met" : "MISSED"
    printf "  peak RSS, %d requests at once     %7.1f MiB = %.2fx one request  goal <= %dx   %s\n",
      clients, together / 1024, together / single, clients, together <= clients * single ? "met" : "MISSED"
  }'
}

postgres_location() { # SCHEMA
  psql -q "$postgres_url" -c "CREATE SCHEMA $1"
  echo "$postgres_url?options=-csearch_path%3D$1"
}

journal_sizes="1000 10000 100000"
engines=sqlite
if [ "$postgres" = 1 ]; then
  "$source_dir/tests/server/postgres-start.sh" "$work/postgres" >/dev/null
  postgres_url=$(cat "$work/postgres/url")
  engines="sqlite postgresql"
fi

echo "journal-server: $server"
echo "nginx: $($nginx -v 2>&1); $runs runs a figure in turn with its reference, a fresh TLS connection each; the medians, and the median of the ratios of the runs taken one after the other"
start_server "$(sqlite_location warmup)" # makes the certificate nginx shares
start_nginx

for engine in $engines; do
  goal=2
  [ "$engine" = postgresql ] && goal=3
  header "all_service on $engine" nginx
  for size in $journal_sizes; do
    if [ "$engine" = sqlite ]; then location=$(sqlite_location "$size"); else location=$(postgres_location "j$size"); fi
    "$fill" "$location" "$size" 200
    start_server "$location"
    post "$save" >/dev/null
    keep_answer '{"command":"all_service"}' "all_service-$size.json"
    static=$(printf '%q ' nginx_once "all_service-$size.json")
    row "all_service, $size records" "$goal" "$(printf '%q ' server_once '{"command":"all_service"}')" "$static"
    row "all_service, $size records, after a save" "$goal" \
      "$(printf '%q ' server_after "$save" '{"command":"all_service"}')" "$static"
    row "all_service, $size records, after a workshop edit" "$goal" \
      "$(printf '%q ' server_after "$workshop_edit" '{"command":"all_service"}')" "$static"
  done

  # The server still holds the 100,000-record journal. Each sort is timed in turn with all_service, both after the
  # same change.
  for after in nothing save workshop_edit; do
    timed() { # COMMAND-JSON
      if [ "$after" = nothing ]; then printf '%q ' server_once "$1"; else printf '%q ' server_after "${!after}" "$1"; fi
    }
    what=
    [ "$after" = save ] && what=", after a save"
    [ "$after" = workshop_edit ] && what=", after a workshop edit"
    header "sort_service on $engine, 100000 records$what" "all_service"
    for field in S.id M.title W.title S.description S.time_start S.time_finish; do
      for path in asc desc; do
        row "sort_service $field $path" 1.5 \
          "$(timed "{\"command\":\"sort_service\",\"field\":\"$field\",\"path\":\"$path\"}")" \
          "$(timed '{"command":"all_service"}')"
      done
    done
  done
  [ "$engine" = sqlite ] && measure_memory "$work/nginx/static/all_service-100000.json"

  if [ "$engine" = sqlite ]; then location=$(sqlite_location machines); else location=$(postgres_location machines); fi
  "$fill" "$location" 0 100000
  start_server "$location"
  header "search_machine on $engine, 100000 machines" all_machine
  for search in "станок:every machine" "фрезерный:an eighth" "ничего-такого:none"; do
    row "search_machine, ${search#*:} matching" 2 \
      "$(printf '%q ' server_once "{\"command\":\"search_machine\",\"search\":\"${search%%:*}\"}")" \
      "$(printf '%q ' server_once '{"command":"all_machine"}')"
  done
done
