#!/usr/bin/env bash
# local-ca-test.sh SERVER: the server's local CA keeps its key, readable by its owner alone, and issues the server's
# certificate for the names of --cert-names from the CA the workstations already trust; a CA made without its key
# (by an older server) cannot, and says what to do.
set -euo pipefail
server=$1
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
source "$(dirname "$0")/server-process.sh"
fail() {
  echo "FAIL: $*"
  exit 1
}
tls=$work/data/tls
ca=$tls/ca.pem
stop() {
  kill -TERM "$pid"
  wait "$pid"
  pid=""
}
# reaches NAME: the server answers at https://NAME:PORT/ with NAME resolved to 127.0.0.1, trusting the local CA.
reaches() {
  curl -sS --cacert "$ca" --resolve "$1:$port:127.0.0.1" "https://$1:$port/api/index" \
    --data-urlencode 'data={"command":"all_service"}' --data-urlencode 'key=QmWrTsXnPdKa' 2>/dev/null |
    grep -q '"success":true'
}

start_server "$work/first" --data-dir "$work/data"
[ "$(stat -c %a "$tls/ca.key")" = 600 ] || fail "the CA's key has mode $(stat -c %a "$tls/ca.key")"
[ "$(stat -c %a "$tls/server.key")" = 600 ] || fail "the server's key has mode $(stat -c %a "$tls/server.key")"
reaches localhost || fail "localhost is not reached"
if reaches journal.plant.test; then fail "a name not asked for is in the certificate"; fi
stop
cp "$ca" "$work/ca-first.pem"

start_server "$work/named" --data-dir "$work/data" --cert-names " journal.plant.test, 192.0.2.7 ,"
reaches journal.plant.test || fail "the name of --cert-names is not reached"
reaches localhost || fail "localhost is not reached beside the names"
openssl x509 -in "$tls/server.pem" -noout -checkip 192.0.2.7 | grep -q 'does match' || fail "the address is not in the certificate"
cmp -s "$ca" "$work/ca-first.pem" || fail "the CA changed: the workstations would have to trust a new one"
stop
cp "$tls/server.pem" "$work/server-named.pem"
start_server "$work/again" --data-dir "$work/data" --cert-names journal.plant.test,192.0.2.7
cmp -s "$tls/server.pem" "$work/server-named.pem" || fail "a certificate valid for the names was replaced"
stop

# A CA without its key serves what it has, and cannot issue for a new name.
rm "$tls/ca.key"
start_server "$work/keyless" --data-dir "$work/data"
stop
if "$server" --listen 127.0.0.1:0 --data-dir "$work/data" --cert-names other.plant.test >"$work/out" 2>"$work/err"; then
  fail "a CA without its key issued a certificate"
fi
grep -q "keeps no key .*move that folder away" "$work/err" || fail "the keyless CA says: $(cat "$work/err")"

while IFS='|' read -r arguments message; do
  # shellcheck disable=SC2086 # the arguments of a case are split on purpose
  if "$server" --listen 127.0.0.1:0 --data-dir "$work/data" $arguments >"$work/out" 2>"$work/err"; then
    fail "started with $arguments"
  fi
  grep -qF -- "$message" "$work/err" || fail "$arguments: expected '$message', got: $(cat "$work/err")"
done <<CASES
--cert-names journal_plant|--cert-names takes host names and addresses separated by commas, not journal_plant
--cert-names -x|--cert-names takes host names and addresses separated by commas, not -x
--cert-names a.test --cert $work/x.pem --cert-key $work/x.key|--cert-names are for the local certificate
CASES
echo "1 passed, 0 failed"
