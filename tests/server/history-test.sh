#!/usr/bin/env bash
# history-test.sh SERVER sqlite|postgresql: the real journal-server's history and undo commands against a running
# server: changes of clients and of the database's own tool listed, one undone (after a dry run), refusals and wrong
# options told apart by the exit status, the history pruned.
set -euo pipefail
server=$1
kind=$2
work=$(mktemp -d)
pid=""
schema=""
source "$(dirname "$0")/server-process.sh"
trap clean_up EXIT
ca=$work/data/tls/ca.pem

use_database "$kind" history
start_server "$work/server" --data-dir "$work/data" --database "$location"
add_plant
add_repair
post_command '{"command":"delete_service","id":"'"$record"'"}' | grep -q '"success":true'

# history ARGS...: the history of the server's database.
history() { "$server" history --database "$location" "$@"; }
# change_beside SQL: a change made with the database's own tool, beside the server.
change_beside() {
  case $kind in
  sqlite) sqlite3 "${location#sqlite:}" "$1" ;;
  postgresql) psql "$(cat "$JOURNAL_TEST_POSTGRES_URL_FILE")" -qc "SET search_path = $schema; $1" >/dev/null ;;
  esac
}

history --kind service --id "$record" >"$work/record"
[ "$(wc -l <"$work/record")" = 2 ] || fail "the record's history is not its save and its deletion: $(cat "$work/record")"
grep -q "  127.0.0.1  удалена запись журнала №$record: .*описание: «Замена ремня»" "$work/record" ||
  fail "the deletion does not say who deleted what: $(cat "$work/record")"
deletion=$(sed -n '2s/^№\([0-9]*\) .*/\1/p' "$work/record")

"$server" undo "$deletion" --dry-run --database "$location" >"$work/out" || fail "the dry run failed"
grep -q "ничего не изменено" "$work/out" || fail "the dry run says: $(cat "$work/out")"
post_command '{"command":"all_service"}' | grep -q "Замена ремня" && fail "the dry run brought the record back"
"$server" undo "$deletion" --database "$location" >"$work/out" || fail "undo failed"
post_command '{"command":"all_service"}' | grep -q '"Id":"'"$record"'".*"Repairman":"Иванов' ||
  fail "the record did not come back under its id with its crew"

change_beside "UPDATE machine SET title = 'Пресс' WHERE id = $machine"
history --kind machine >"$work/machine"
grep -q "изменено оборудование №$machine (напрямую в базе): название: «Станок» → «Пресс»" "$work/machine" ||
  fail "the change beside the server is not listed as such: $(cat "$work/machine")"
change_beside "DELETE FROM service_repairman WHERE service_id = $record"
history --kind service --id "$record" | tail -1 >"$work/crew"
grep -q "изменена бригада записи журнала №$record (напрямую в базе): .*работник: «Иванов»" "$work/crew" ||
  fail "the crew changed beside the server is not listed as such: $(cat "$work/crew")"
"$server" undo "$(sed 's/^№\([0-9]*\) .*/\1/' "$work/crew")" --database "$location" >/dev/null ||
  fail "the crew's change beside the server was not undone"
post_command '{"command":"all_service"}' | grep -q '"Id":"'"$record"'".*"Repairman":"Иванов' ||
  fail "the crew is not back"

history --format csv --output "$work/history.csv"
head -c 3 "$work/history.csv" | cmp -s - <(printf '\xEF\xBB\xBF') || fail "the CSV has no byte order mark"
grep -q $'"Номер";"Время";"Адрес";"Что сделано";"Вид";"Номер записи";"Изменения"\r$' "$work/history.csv" ||
  fail "the CSV has another header"
[ "$(($(wc -l <"$work/history.csv") - 1))" = "$(history | wc -l)" ] || fail "the CSV and the text differ in changes"

# Exit 1 for a refusal, 2 for wrong options; the message says why.
while IFS='|' read -r status arguments message; do
  set +e
  # shellcheck disable=SC2086 # the arguments of a case are split on purpose
  "$server" $arguments --database "$location" >"$work/out" 2>"$work/err"
  got=$?
  set -e
  [ "$got" = "$status" ] || fail "$arguments: exit $got, not $status: $(cat "$work/err")"
  grep -qF -- "$message" "$work/err" || fail "$arguments: expected '$message', got: $(cat "$work/err")"
done <<CASES
1|undo $deletion|уже отменено изменением
1|undo 99999|Изменения №99999 в истории нет
2|undo|undo needs the number of the CHANGE
2|undo x|undo takes the number of a change, not x
2|history --id 1|--id needs --kind
2|history --kind shop|--kind is service, machine, workshop or repairman
2|history --format xlsx|--format is text or csv
2|history --from 31.12.2024 --to 01.01.2024|--to 01.01.2024 is before --from 31.12.2024
2|history --prune-before 01.01.2030 --kind machine|--prune-before goes alone
2|export --from 01.01.2024 --to 02.01.2024 --kind machine|--kind is an option of history, not of export
2|undo 1 --output x|--output is an option of export, history and report, not of undo
CASES

changes=$(history | wc -l)
"$server" history --prune-before "$(date -d tomorrow +%d.%m.%Y)" --database "$location" 2>"$work/err"
grep -q "Из истории удалено изменений до [0-9.]*: $changes\." "$work/err" || fail "pruning says: $(cat "$work/err")"
history >"$work/pruned"
[ "$(wc -l <"$work/pruned")" = 1 ] && grep -q "удалена история изменений" "$work/pruned" ||
  fail "after pruning the history holds: $(cat "$work/pruned")"
echo "$kind: $changes changes listed, one undone, the change beside the server listed, the history pruned"
echo "1 passed, 0 failed"
