#!/usr/bin/env bash
# migrate-test.sh SERVER: the real journal-server's migrate command beside running servers: a journal with its
# history from SQLite to PostgreSQL and back to SQLite, answering every list as it did and going on numbering after
# the ids it gave; a target with records refused; a migration killed midway leaving the source as it was and the
# target ready for a second try as it is.
set -euo pipefail
server=$1
work=$(mktemp -d)
base=$(cat "$JOURNAL_TEST_POSTGRES_URL_FILE")
source "$(dirname "$0")/server-process.sh"
ca=$work/data/tls/ca.pem
pids=()
schemas=()
clean_up_all() {
  for each in "${pids[@]}"; do kill -KILL "$each" 2>/dev/null || true; done
  wait || true
  for each in "${schemas[@]}"; do psql "$base" -qc "DROP SCHEMA $each CASCADE" >/dev/null 2>&1 || true; done
  rm -rf "$work"
}
trap clean_up_all EXIT

# new_schema NAME: an empty schema of the test cluster, its location in $location.
new_schema() {
  psql "$base" -qc "CREATE SCHEMA $1_$$" >/dev/null
  schemas+=("$1_$$")
  location="$base?options=-csearch_path%3D$1_$$"
}
# serve NAME LOCATION: a server on LOCATION, the one post_command talks to from now on.
serve() {
  start_server "$work/$1" --data-dir "$work/data" --database "$2"
  pids+=("$pid")
}
# lists: every list answer the client asks for, a line each.
lists() {
  for command in all_service all_machine all_workshop all_repairman load_list_data; do
    post_command "{\"command\":\"$command\"}"
    echo
  done
}
# highest_id: the highest id of the journal's records.
highest_id() { post_command '{"command":"all_service"}' | grep -o '"Id":"[0-9]*"' | sed 's/[^0-9]//g' | sort -n | tail -1; }
migrate() { "$server" migrate --from "$1" --to "$2" 2>"$work/err"; }
# save_service DESCRIPTION: a journal record of $machine repaired by $repairman; prints the answer.
save_service() {
  post_command '{"command":"save_service","id_service":"0","id_machine_service":"'"$machine"'",
    "description_service":"'"$1"'","ids_repairman_service":"{\"ids_repairman\":[\"'"$repairman"'\"]}",
    "start_date_service":"10.03.2024","start_time_service":"08:30:00"}'
}

first=sqlite:$work/first.sqlite3
serve first "$first"
add_plant
for description in "Замена ремня" "Смазка узлов" "Ёмкость: течь"; do
  save_service "$description" | grep -q '"success":true'
done
deleted=$(highest_id)
post_command '{"command":"delete_service","id":"'"$deleted"'"}' | grep -q '"success":true'
lists >"$work/first.lists"
"$server" history --database "$first" >"$work/first.history"

new_schema migrated
second=$location
migrate "$first" "$second" || fail "SQLite to PostgreSQL failed: $(cat "$work/err")"
grep -q "записей журнала: 2, ремонтников в записях: 2, изменений в истории: 7" "$work/err" ||
  fail "the counts are not reported: $(cat "$work/err")"
serve second "$second"
lists | diff "$work/first.lists" - || fail "PostgreSQL answers otherwise than SQLite did"
"$server" history --database "$second" | diff "$work/first.history" - || fail "the history did not come over whole"

status=0
migrate "$first" "$second" || status=$?
[ "$status" = 1 ] || fail "a target with records exits with $status, not 1"
grep -q "Ничего не перенесено: в базе назначения уже есть записи (цехов: 1," "$work/err" ||
  fail "the refusal does not say why: $(cat "$work/err")"
lists | diff "$work/first.lists" - || fail "a refused migration changed the target"

third=sqlite:$work/third.sqlite3
migrate "$second" "$third" || fail "PostgreSQL to SQLite failed: $(cat "$work/err")"
serve third "$third"
lists | diff "$work/first.lists" - || fail "SQLite answers otherwise after the way back"
"$server" history --database "$third" | diff "$work/first.history" - || fail "the history did not come back whole"
# The deleted record's id is not given again: its undo brings it back under it.
save_service "После переноса" | grep -q '"success":true'
[ "$(highest_id)" = $((deleted + 1)) ] || fail "a new record took id $(highest_id), not $((deleted + 1))"
deletion=$(sed -n '$s/^№\([0-9]*\) .*/\1/p' "$work/first.history")
"$server" undo "$deletion" --database "$third" >/dev/null || fail "the deletion was not undone"
post_command '{"command":"all_service"}' | grep -q '"Id":"'"$deleted"'"' || fail "the deleted record is not back"

# A journal long enough to be killed while it is copied, written beside the server.
new_schema large
large=$location
migrate "$first" "$large" || fail "the large journal's start failed: $(cat "$work/err")"
psql "$base" -q >/dev/null <<SQL
SET search_path = large_$$;
INSERT INTO service (machine_id, description, start_at)
  SELECT $machine, 'Ремонт №' || n, '2024-01-01 08:00:00' FROM generate_series(1, 30000) n;
INSERT INTO service_repairman (service_id, repairman_id, position)
  SELECT id, $repairman, 0 FROM service WHERE description LIKE 'Ремонт №%';
SQL
serve large "$large"
lists >"$work/large.lists"
killed=$work/killed.sqlite3
"$server" migrate --from "$large" --to "sqlite:$killed" 2>"$work/err" &
migration=$!
pids+=("$migration")
for _ in $(seq 3000); do
  [ "$(stat -c %s "$killed-wal" 2>/dev/null || echo 0)" -gt 1000000 ] && break
  kill -0 "$migration" 2>/dev/null || fail "the migration ended before it could be killed: $(cat "$work/err")"
  sleep 0.01
done
kill -KILL "$migration"
wait "$migration" || true
[ "$(sqlite3 "$killed" 'SELECT COUNT(*) FROM service')" = 0 ] || fail "the migration was killed after it was done"
lists | diff "$work/large.lists" - || fail "the killed migration changed the source"
migrate "$large" "sqlite:$killed" || fail "the second try failed: $(cat "$work/err")"
serve killed "sqlite:$killed"
lists | diff "$work/large.lists" - || fail "the second try answers otherwise than its source"

status=0
"$server" migrate --from "$first" 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "a migration without --to exits with $status, not 2"
echo "migrate: all checks passed"
