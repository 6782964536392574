#!/usr/bin/env bash
# The real journal-server under a bounded hostile load (hostile_clients): a normal client is answered throughout.
# Then a key guesser is turned away with 429 from its address alone, and every refused key is logged with the
# address it came from, never with the key.
set -euo pipefail
server=$1
hostile_clients=$2
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$(dirname "$0")/server-process.sh"
start_server "$work/server" --data-dir "$work/data" --demo
ca=$work/data/tls/ca.pem

"$hostile_clients" --port "$port" --ca "$ca" --pid "$pid" --quiet-seconds 1 --seconds 4 \
  --trickling 150 --idle 150 --half-handshakes 50 --uploads 2 --upload-mib 8 | tee "$work/load"

# all_service KEY FROM: the answer's status and body, posted from the local address FROM.
all_service() {
  curl -sS --cacert "$ca" --interface "$2" -w '\n%{http_code}' "https://localhost:$port/api/index" \
    --data-urlencode 'data={"command":"all_service"}' --data-urlencode "key=$1"
}
for _ in $(seq 21); do
  [ "$(all_service guess-4711 127.0.0.2 | tail -1)" = 200 ] || { echo "a wrong key was not answered"; exit 1; }
done
turned_away=$(all_service QmWrTsXnPdKa 127.0.0.2)
[ "$(tail -1 <<<"$turned_away")" = 429 ] || { echo "the guesser was not turned away: $turned_away"; exit 1; }
grep -q 'Подождите минуту' <<<"$turned_away"
[[ $(all_service QmWrTsXnPdKa 127.0.0.1) == *'"success":true'*200 ]] || { echo "another address was turned away"; exit 1; }

[ "$(grep -c ' 127\.0\.0\.2 - wrong-key ' "$work/server.err")" = 21 ] || { echo "wrong keys not logged"; exit 1; }
grep -q ' 127\.0\.0\.2 - turned-away ' "$work/server.err"
if grep -q "guess-4711\|QmWrTsXnPdKa" "$work/server.err"; then echo "a key reached the log"; exit 1; fi

# A flood of half-open connections from 20 addresses, past the limit of each: closed at once and logged, the rest
# costing little memory, a normal client served throughout.
kill "$pid" && wait "$pid" 2>/dev/null || true
start_server "$work/flood" --data-dir "$work/data" --connections-per-address 50
"$hostile_clients" --port "$port" --ca "$ca" --pid "$pid" --quiet-seconds 1 --seconds 4 \
  --half-handshakes 2000 --addresses 20 | tee "$work/flood-load"
raised=$(sed -n 's/.*(+\([0-9.]*\) MB).*/\1/p' "$work/flood-load")
# Under AddressSanitizer freed memory waits in its quarantine, so the figure says nothing there.
if [ -z "${ASAN_OPTIONS:-}" ]; then
  awk -v raised="$raised" 'BEGIN { exit !(raised < 30) }' || { echo "2,000 half-open connections took $raised MB"; exit 1; }
fi
grep -q ' too-many-connections per address 50: [0-9]* closed at once' "$work/flood.err" ||
  { echo "connections closed at once were not logged"; exit 1; }
echo "1 passed, 0 failed"
