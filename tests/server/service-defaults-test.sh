#!/usr/bin/env bash
# service-defaults-test.sh SERVER sqlite|postgresql: the commands beside serving, given neither --database nor
# --data-dir, work on the database of the service's options file (JOURNAL_SERVER_DEFAULTS stands in for
# /etc/default/journal-server) in its forms. On PostgreSQL a stale SQLite copy lies in the service's folder, as after
# a migration: the commands must not touch it, and a --data-dir naming that folder is refused.
set -euo pipefail
server=$1
kind=$2
work=$(mktemp -d)
pid=""
schema=""
source "$(dirname "$0")/server-process.sh"
trap clean_up EXIT
ca=$work/service/tls/ca.pem

use_database "$kind" defaults
# SQLite: the service's database is the file of its folder, as the package sets it.
[ "$kind" = postgresql ] || location=sqlite:$work/service/journal.sqlite3
export JOURNAL_SERVER_DEFAULTS=$work/journal-server
cat >"$JOURNAL_SERVER_DEFAULTS" <<OPTIONS
# as the package writes it
DATABASE=$location
DATA_DIR=$work/service
DATE_FORMAT=dd.MM.yyyy
TIME_FORMAT="h:mm AP"
OPTIONS
start_server "$work/server" --data-dir "$work/service" --database "$location"
add_plant
add_repair
if [ "$kind" = postgresql ]; then
  "$server" migrate --from "$location" --to "sqlite:$work/service/journal.sqlite3" 2>/dev/null || fail "no stale copy made"
fi
post_command '{"command":"delete_service","id":"'"$record"'"}' | grep -q '"success":true'

"$server" history --kind service --id "$record" >"$work/record" || fail "history failed"
grep -q "удалена запись журнала №$record" "$work/record" || fail "history does not list the deletion: $(cat "$work/record")"
deletion=$(sed -n '2s/^№\([0-9]*\) .*/\1/p' "$work/record")
"$server" undo "$deletion" --dry-run >"$work/out" || fail "the dry run failed"
grep -q "^Можно отменить изменение №$deletion" "$work/out" || fail "the dry run says: $(cat "$work/out")"
"$server" undo "$deletion" >/dev/null || fail "undo failed"
post_command '{"command":"all_service"}' | grep -q '"Id":"'"$record"'"' || fail "the undo did not reach the service's database"
"$server" export --from 01.03.2024 --to 31.03.2024 >"$work/march.csv" 2>/dev/null || fail "export failed"
grep -q '"10.03.2024 8:30 AM"' "$work/march.csv" || fail "export did not take the options file's forms: $(cat "$work/march.csv")"

# A backup into a folder that does not exist says so in one line; into the folder, it is the service's database.
if "$server" backup "$work/backups/first" 2>"$work/err"; then fail "a backup into a missing folder was reported as written"; fi
[ "$(cat "$work/err")" = "journal-server: папки $work/backups нет: создайте её или запишите копию в другую" ] ||
  fail "the missing folder is told as: $(cat "$work/err")"
mkdir "$work/backups"
"$server" backup "$work/backups/first" 2>"$work/err" || fail "backup failed: $(cat "$work/err")"
case $kind in
sqlite) grep -q "копия $work/service/journal.sqlite3 записана" "$work/err" || fail "backup says: $(cat "$work/err")" ;;
postgresql) grep -q "pg_dump" "$work/err" || fail "the backup was not made by pg_dump: $(cat "$work/err")" ;;
esac

# --data-dir of the service's folder: its own database on SQLite; refused, naming the service's, on PostgreSQL.
if "$server" history --data-dir "$work/service/" >"$work/out" 2>"$work/err"; then
  [ "$kind" = sqlite ] || fail "--data-dir of the service's folder worked on the stale SQLite copy"
else
  [ "$kind" = postgresql ] || fail "--data-dir of the service's own database was refused: $(cat "$work/err")"
  grep -qF "служба работает с базой $location (DATABASE в $JOURNAL_SERVER_DEFAULTS)" "$work/err" ||
    fail "the refusal says: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "the refused command wrote: $(cat "$work/out")"
fi
# --database goes first, and another folder is no concern of the service's.
"$server" history --database "sqlite:$work/other.sqlite3" 2>"$work/err" && fail "a missing database was listed"
grep -q "$work/other.sqlite3" "$work/err" || fail "the missing database is told as: $(cat "$work/err")"
echo "1 passed, 0 failed"
