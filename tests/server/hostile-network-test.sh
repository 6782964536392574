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
echo "1 passed, 0 failed"
