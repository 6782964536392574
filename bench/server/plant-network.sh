#!/usr/bin/env bash
# The journal over a plant's network: the real journal-server's compressed answers beside nginx serving the same
# answer bytes compressed with gzip -6 (gzip_static), on a loopback shaped as a plant's link (Ethernet-sized
# packets, a rate limit; ../shared/tools/plant-network), a fresh TLS connection (one curl) per request as the client
# makes them. Prints, at 1 Gbit/s, 100 Mbit/s and 20 Mbit/s, the seconds to the last byte and the bytes on the wire
# of each, their ratio and the goals (at 100 Mbit/s):
#   all_service with 1,000, 10,000 and 100,000 records, unchanged (100,000: at most 0.3 s and 3.2 MB, within 1.15x
#   nginx), and right after a save and a workshop rename that touches 5,000 records (at most 0.4 s);
#   each sort_service order and the machines directory's 100,000 machines (at most 0.3 s, within 1.15x nginx);
#   the client's whole road from the request to the painted grid, 100,000 records (at most 0.45 s), beside the same
#   from a server that answers plain, as before answers were compressed;
# and first on the unshaped loopback: compressed against plain answers of the same server (within 1.2x unchanged,
# 1.5x after a save), the client's road (within 1.2x the plain one) and the memory the kept compressed journal adds
# to the kept journal (at most 15%).
# Usage (as root): bench/server/plant-network.sh [BUILD_DIR]   (default build/ci; needs journal-server,
# server_bench_fill and client_bench built). RUNS=N sets the runs a figure is the median of (default 5);
# RATES="100mbit ..." the links; PLANT_NETWORK the tool (default ../shared/tools/plant-network beside the sources).
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" = --inside ]; then build=$3; else build=${1:-$source_dir/build/ci}; fi
build=$(cd "$build" && pwd)
runs=${RUNS:-5}
rates=${RATES:-1gbit 100mbit 20mbit}
plant_network=${PLANT_NETWORK:-$source_dir/../shared/tools/plant-network}
client_bench=$build/bench/client/client_bench
source "$source_dir/bench/server/nginx-side-by-side.sh"

server_gzip() { # COMMAND-JSON: as the journal client asks
  post "$1" /dev/null -H 'Accept-Encoding: UTF-8'
}
server_plain() { # COMMAND-JSON
  post "$1"
}
server_gzip_after() { # CHANGE-JSON COMMAND-JSON
  post "$1" >/dev/null
  server_gzip "$2"
}
server_plain_after() { # CHANGE-JSON COMMAND-JSON
  post "$1" >/dev/null
  server_plain "$2"
}
nginx_gzip() { # FILE
  nginx_once "$1" -H 'Accept-Encoding: gzip'
}
nginx_plain() { # FILE
  nginx_once "$1"
}
client_road() { # prints the median seconds of the client's road and the bytes of the answer it read
  QT_QPA_PLATFORM=offscreen "$client_bench" --server "https://localhost:$port/api/index" "$work/data/tls/ca.pem" \
    "$runs" | awk '{ print $1 / 1000, $3 }'
}

# The client's road from a server that compresses, then from the same server answering plain (skipped where that
# takes too long), each the median of its runs. SECONDS-GOAL RATIO-GOAL, either empty.
client_row() {
  local compressed plain=
  start_server "$(sqlite_location 100000)"
  compressed=$(client_road)
  if [ "${rate:-}" != 20mbit ]; then
    start_server "$(sqlite_location 100000)" --compression off
    plain=$(client_road)
  fi
  awk -v compressed="$compressed" -v plain="$plain" -v seconds="$1" -v most="$2" 'BEGIN {
    split(compressed, c, " "); split(plain, p, " ")
    goals = ""
    if (seconds != "") goals = goals sprintf("  <= %s s %s", seconds, c[1] <= seconds ? "met" : "MISSED")
    if (plain == "") { printf "%-44s %8.3f s %8.3f MB\n", "all_service, 100000 records", c[1], c[2] / 1e6; exit }
    if (most != "") goals = goals sprintf("  <= %sx %s", most, c[1] / p[1] <= most ? "met" : "MISSED")
    printf "%-44s %8.3f s %8.3f MB %8.3f s %8.3f MB %7.2fx%s\n", "all_service, 100000 records", c[1], c[2] / 1e6,
      p[1], p[2] / 1e6, c[1] / p[1], goals
  }'
}

# WHAT OURS REFERENCE [SECONDS-GOAL [MEGABYTES-GOAL [RATIO-GOAL]]], a goal empty where there is none.
row() {
  local ours reference ratio ours_bytes reference_bytes
  read -r ours reference ratio ours_bytes reference_bytes < <(side_by_side "$2" "$3")
  awk -v what="$1" -v ours="$ours" -v ref="$reference" -v ratio="$ratio" -v ob="$ours_bytes" -v rb="$reference_bytes" \
    -v seconds="${4:-}" -v megabytes="${5:-}" -v most="${6:-}" 'BEGIN {
      goals = ""
      if (seconds != "") goals = goals sprintf("  <= %s s %s", seconds, ours <= seconds ? "met" : "MISSED")
      if (megabytes != "") goals = goals sprintf("  <= %s MB %s", megabytes, ob / 1e6 <= megabytes ? "met" : "MISSED")
      if (most != "") goals = goals sprintf("  <= %sx %s", most, ratio <= most ? "met" : "MISSED")
      printf "%-44s %8.3f s %8.3f MB %8.3f s %8.3f MB %7.2fx%s\n", what, ours, ob / 1e6, ref, rb / 1e6, ratio, goals
    }'
}

header() { # WHAT REFERENCE
  printf '\n%-44s %21s %21s %8s  %s\n' "$1" "server" "$2" "ratio" "goals"
}

q() { printf '%q ' "$@"; }

sorts() {
  for field in S.id M.title W.title S.description S.time_start S.time_finish; do
    for path in asc desc; do
      echo "$field $path"
    done
  done
}
sort_command() { echo "{\"command\":\"sort_service\",\"field\":\"$1\",\"path\":\"$2\"}"; }
sort_file() { echo "sort-${1#*.}-$2.json"; }

# One link: the server and nginx started inside the shaped namespace, on the databases and files made outside.
if [ "${1:-}" = --inside ]; then
  rate=$2
  goal() { [ "$rate" = 100mbit ] && echo "$1" || true; } # the goals are set at 100 Mbit/s
  start_nginx
  echo
  echo "=== $rate: the journal server compressed, as the client asks (Accept-Encoding: UTF-8), beside nginx gzip_static"
  header "all_service" "nginx gzip -6"
  for size in 1000 10000 100000; do
    start_server "$(sqlite_location "$size")"
    seconds=
    megabytes=
    most=
    [ "$size" = 100000 ] && seconds=$(goal 0.3) megabytes=$(goal 3.2) most=$(goal 1.15)
    row "all_service, $size records" "$(q server_gzip '{"command":"all_service"}')" \
      "$(q nginx_gzip "all_service-$size.json")" "$seconds" "$megabytes" "$most"
  done
  row "all_service, 100000 records, after a save" "$(q server_gzip_after "$save" '{"command":"all_service"}')" \
    "$(q nginx_gzip all_service-100000.json)" "$(goal 0.4)"
  row "all_service, 100000, after a workshop rename" \
    "$(q server_gzip_after "$workshop_edit" '{"command":"all_service"}')" "$(q nginx_gzip all_service-100000.json)" \
    "$(goal 0.4)"
  if [ "$rate" != 20mbit ]; then # 100,000 plain records take 15 s a request at 20 Mbit/s
    row "all_service, 100000, plain as before" "$(q server_plain '{"command":"all_service"}')" \
      "$(q nginx_plain all_service-100000.json)"
    header "sort_service, 100000 records" "nginx gzip -6"
    while read -r field path; do
      row "sort_service $field $path" "$(q server_gzip "$(sort_command "$field" "$path")")" \
        "$(q nginx_gzip "$(sort_file "$field" "$path")")" "$(goal 0.3)" "" "$(goal 1.15)"
    done < <(sorts)
  fi
  start_server "$(sqlite_location machines)"
  row "all_machine, 100000 machines" "$(q server_gzip '{"command":"all_machine"}')" "$(q nginx_gzip all_machine.json)" \
    "$(goal 0.3)" "" "$(goal 1.15)"

  header "the client, request to painted grid" "server answering plain"
  client_row "$(goal 0.45)" ""
  exit 0
fi

[ "$(id -u)" -eq 0 ] || { echo "run as root: the shaped links are network namespaces" >&2; exit 2; }
[ -x "$plant_network" ] || { echo "no $plant_network (set PLANT_NETWORK)" >&2; exit 2; }
[ -x "$client_bench" ] || { echo "build client_bench first (cmake --build --preset ci)" >&2; exit 1; }
command -v tc >/dev/null || as_root apt-get install -y --no-install-recommends iproute2 >/dev/null

# Keeps the server's plain answer as nginx's static file, and the same compressed with gzip -6 beside it; fails
# unless it is a success, and unless the server's own compressed answer decodes to the same bytes.
keep_answer() { # COMMAND-JSON FILE
  local file=$work/nginx/static/$2
  post "$1" "$file" >/dev/null
  tail -c 16 "$file" | grep -q '"success":true}$' || { echo "the server refused $1: $(head -c 300 "$file")" >&2; exit 1; }
  post "$1" "$work/compressed" -H 'Accept-Encoding: UTF-8' >/dev/null
  gzip -dc "$work/compressed" | cmp -s - "$file" || { echo "the compressed answer to $1 is not the plain one" >&2; exit 1; }
  gzip -6 -n -c "$file" >"$file.gz"
}

echo "journal-server: $server"
echo "nginx: $($nginx -v 2>&1); $runs runs a figure in turn with its reference; the medians and the median of the ratios"
mkdir -p "$work/nginx/static"
for size in 1000 10000 100000; do
  "$fill" "$(sqlite_location "$size")" "$size" 200
  start_server "$(sqlite_location "$size")"
  post "$save" >/dev/null
  keep_answer '{"command":"all_service"}' "all_service-$size.json"
done
while read -r field path; do
  keep_answer "$(sort_command "$field" "$path")" "$(sort_file "$field" "$path")"
done < <(sorts)
"$fill" "$(sqlite_location machines)" 0 100000
start_server "$(sqlite_location machines)"
keep_answer '{"command":"all_machine"}' all_machine.json
chmod -R a+rX "$work/nginx"
answer=$work/nginx/static/all_service-100000.json
printf '100,000 records: plain %d bytes, gzip -1 %d, gzip -6 %d, gzip -9 %d\n' "$(stat -c %s "$answer")" \
  "$(gzip -1 -c "$answer" | wc -c)" "$(stat -c %s "$answer.gz")" "$(gzip -9 -c "$answer" | wc -c)"

echo
echo "=== the loopback, unshaped: the same server's compressed answers beside its plain ones"
start_server "$(sqlite_location 100000)"
start_nginx
header "all_service, 100000 records" "plain"
row "unchanged" "$(q server_gzip '{"command":"all_service"}')" "$(q server_plain '{"command":"all_service"}')" \
  "" "" 1.2
row "after a save" "$(q server_gzip_after "$save" '{"command":"all_service"}')" \
  "$(q server_plain_after "$save" '{"command":"all_service"}')" "" "" 1.5
row "nginx gzip_static beside nginx plain" "$(q nginx_gzip all_service-100000.json)" \
  "$(q nginx_plain all_service-100000.json)"

# The kept journal's memory: the server's resident size before the journal is asked for, after plain answers in
# every order (the journal and its orders kept) and after the same compressed (its compressed blocks kept too, and
# the compressed answers of the sort orders as far as they are kept).
rss_kib() { grep VmRSS "/proc/$server_pid/status" | awk '{ print $2 }'; }
start_server "$(sqlite_location 100000)"
post '{"command":"all_workshop"}' >/dev/null
before=$(rss_kib)
server_plain '{"command":"all_service"}' >/dev/null
while read -r field path; do
  server_plain "$(sort_command "$field" "$path")" >/dev/null
done < <(sorts)
kept=$(rss_kib)
server_gzip '{"command":"all_service"}' >/dev/null
server_gzip '{"command":"all_service"}' >/dev/null
while read -r field path; do
  server_gzip "$(sort_command "$field" "$path")" >/dev/null
done < <(sorts)
compressed=$(rss_kib)
awk -v before="$before" -v kept="$kept" -v compressed="$compressed" 'BEGIN {
  printf "\nmemory: the kept journal %.1f MiB, its compressed forms add %.1f MiB = %.1f%%   goal <= 15%%   %s\n",
    (kept - before) / 1024, (compressed - kept) / 1024, 100 * (compressed - kept) / (kept - before),
    (compressed - kept) <= 0.15 * (kept - before) ? "met" : "MISSED"
}'

header "the client, request to painted grid" "server answering plain"
client_row "" 1.2
kill "$server_pid" "$nginx_pid" 2>/dev/null && wait 2>/dev/null || true
server_pid=
nginx_pid=

for rate in $rates; do
  "$plant_network" "$rate" -- env work="$work" keep_work=1 RUNS="$runs" bash "$0" --inside "$rate" "$build"
done
