# Sourced by the benchmarks that time the real journal-server beside nginx serving the same answer bytes as static
# files over HTTPS with the same certificate, a fresh TLS connection (one curl) per request. Expects source_dir,
# build and runs set; sets server, fill, work (removed at exit), port and nginx_port.

server=$build/server/app/journal-server
fill=$build/bench/server/server_bench_fill
key=QmWrTsXnPdKa
postgres=${postgres:-0}

for program in "$server" "$fill"; do
  [ -x "$program" ] || { echo "build $(basename "$program") first (cmake --build --preset ci)" >&2; exit 1; }
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
nginx=$(command -v nginx || echo /usr/sbin/nginx)
if [ ! -x "$nginx" ]; then
  echo "installing nginx-light for the comparison"
  as_root apt-get install -y --no-install-recommends nginx-light >/dev/null ||
    { as_root apt-get update >/dev/null && as_root apt-get install -y --no-install-recommends nginx-light >/dev/null; }
  nginx=/usr/sbin/nginx
fi

work=${work:-$(mktemp -d /tmp/journal-nginx-bench.XXXXXX)}
chmod 755 "$work"
server_pid=
nginx_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  [ "$postgres" = 1 ] && "$source_dir/tests/server/postgres-stop.sh" "$work/postgres"
  [ -n "${keep_work:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# Starts the server on DATABASE (the one started before is stopped), with any further options.
start_server() { # DATABASE [OPTION...]
  [ -n "$server_pid" ] && kill "$server_pid" && wait "$server_pid" 2>/dev/null || true
  rm -f "$work/server.out"
  "$server" --listen 127.0.0.1:0 --data-dir "$work/data" --database "$@" >"$work/server.out" 2>/dev/null &
  server_pid=$!
  for _ in $(seq 300); do
    grep -qs "listening on" "$work/server.out" && break
    sleep 0.1
  done
  port=$(sed -n 's|^listening on https://127.0.0.1:\([0-9]*\)/api/index$|\1|p' "$work/server.out")
  [ -n "$port" ] || { cat "$work/server.out" >&2; exit 1; }
}

# Serves $work/nginx/static; a file's .gz beside it goes to whoever takes gzip, as gzip_static does.
start_nginx() {
  mkdir -p "$work/nginx/static"
  chmod -R a+rX "$work/nginx"
  for _ in $(seq 20); do
    nginx_port=$((20000 + RANDOM % 30000))
    cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events {}
http {
    access_log off;
    types { application/json json; }
    gzip_static on;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    server {
        listen 127.0.0.1:$nginx_port ssl;
        ssl_certificate $work/data/tls/server.pem;
        ssl_certificate_key $work/data/tls/server.key;
        ssl_protocols TLSv1.2 TLSv1.3;
        root $work/nginx/static;
    }
}
CONF
    "$nginx" -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>>"$work/nginx/start.log" &
    nginx_pid=$!
    sleep 0.5
    kill -0 "$nginx_pid" 2>/dev/null && return
  done
  cat "$work/nginx/start.log" >&2
  exit 1
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One request to the server; prints the seconds to the last byte and the bytes received. Further arguments go to
# curl (an Accept-Encoding header, say).
post() { # COMMAND-JSON [OUTPUT [CURL-ARGUMENT...]]
  curl -sS --fail-with-body --cacert "$work/data/tls/ca.pem" -o "${2:-/dev/null}" \
    -w '%{time_total} %{size_download}\n' "${@:3}" \
    "https://localhost:$port/api/index" --data-urlencode "data=$1" --data-urlencode "key=$key"
}

# The same of a file nginx serves.
nginx_once() { # FILE [CURL-ARGUMENT...]
  curl -sS --fail --cacert "$work/data/tls/ca.pem" -o /dev/null -w '%{time_total} %{size_download}\n' "${@:2}" \
    "https://localhost:$nginx_port/$1"
}

# Times two ways in turn, RUNS times after one each to warm up, so that a machine busier for a while slows both
# alike. Each way prints its seconds and bytes; prints the median seconds of each, the median of the ratios of the
# pairs timed one after the other, and the bytes each received last.
side_by_side() { # OURS REFERENCE (each a command and its arguments, quoted with printf %q)
  : >"$work/ours.times"
  : >"$work/reference.times"
  eval "$1" >/dev/null
  eval "$2" >/dev/null
  for _ in $(seq "$runs"); do
    eval "$1" >>"$work/ours.times"
    eval "$2" >>"$work/reference.times"
  done
  echo "$(median <"$work/ours.times") $(median <"$work/reference.times")" \
    "$(paste -d' ' "$work/ours.times" "$work/reference.times" | awk '{ print $1 / $3 }' | median)" \
    "$(tail -n 1 "$work/ours.times" | cut -d' ' -f2) $(tail -n 1 "$work/reference.times" | cut -d' ' -f2)"
}

sqlite_location() { echo "sqlite:$work/journal-$1.sqlite3"; }

# Each change writes what the fill or the first save wrote, so the answer's bytes stay those nginx serves.
save='{"command":"edit_service","id_service":"1","id_machine_service":"1","description_service":"Замена подшипника","ids_repairman_service":"{\"ids_repairman\":[\"2\",\"1\"]}","start_date_service":"01.01.2024","start_time_service":"08:30:00","finish_date_service":"02.01.2024","finish_time_service":"17:00:00"}'
workshop_edit='{"command":"edit_workshop","id_workshop":"1","name_workshop":"Цех №1","description_workshop":"Корпус 2","date_workshop":"01.01.1971"}'
