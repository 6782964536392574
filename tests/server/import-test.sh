#!/usr/bin/env bash
# import-test.sh SERVER sqlite|postgresql: the real journal-server's import command against a running server: a
# Windows-1251 spreadsheet's directories and a journal brought in and served at once, a dry run and a bad file
# changing nothing, a second import adding nothing, exit statuses told apart.
set -euo pipefail
server=$1
kind=$2
work=$(mktemp -d)
pid=""
schema=""
source "$(dirname "$0")/server-process.sh"
trap clean_up EXIT
ca=$work/data/tls/ca.pem

use_database "$kind" import
start_server "$work/server" --data-dir "$work/data" --database "$location"

printf 'Название;Дата постройки\r\nЛитейный цех;01.02.1990\r\n' | iconv -f utf-8 -t cp1251 >"$work/w.csv"
printf 'Название;Инвентарный номер;Цех (корпус)\r\nВагранка;ВГ-1;литейный цех\r\n' | iconv -f utf-8 -t cp1251 >"$work/m.csv"
printf 'Фамилия;Имя;Отчество\r\nЁлкин;Григорий;Павлович\r\n' | iconv -f utf-8 -t cp1251 >"$work/r.csv"
printf 'Инв. номер;Описание;Ремонтники;Начало;Окончание\r\nВГ-1;Футеровка;Елкин Григорий Павлович;01.03.2024 08:00:00;\r\n' |
  iconv -f utf-8 -t cp1251 >"$work/j.csv"
files=(--workshops "$work/w.csv" --machines "$work/m.csv" --repairmen "$work/r.csv" --journal "$work/j.csv")
import() { "$server" import --database "$location" "$@"; }

import "${files[@]}" --dry-run 2>"$work/err" || fail "the dry run failed: $(cat "$work/err")"
grep -q "Проверка (--dry-run): ничего не изменено." "$work/err" || fail "the dry run does not say so: $(cat "$work/err")"
post_command '{"command":"all_workshop"}' | grep -q 'Литейный' && fail "the dry run imported"

import "${files[@]}" 2>"$work/err" || fail "the import failed: $(cat "$work/err")"
grep -q "Записи журнала: добавлено 1, обновлено 0, оставлено как было 0." "$work/err" ||
  fail "the report does not count the journal: $(cat "$work/err")"
post_command '{"command":"all_service"}' | grep -q 'Футеровка' || fail "the running server does not serve the import"
"$server" history --database "$location" | grep -c "добавлен" | grep -qx 4 || fail "the history does not hold the import"

import "${files[@]}" 2>"$work/err" || fail "the second import failed: $(cat "$work/err")"
grep -q "Записи журнала: добавлено 0, обновлено 0, оставлено как было 1." "$work/err" ||
  fail "the second import added again: $(cat "$work/err")"

printf 'Название;Дата постройки\nМеханический;01.02.1990\n;03.04.2001\n' >"$work/bad.csv"
status=0
import --workshops "$work/bad.csv" 2>"$work/err" || status=$?
[ "$status" = 1 ] || fail "a bad row exits with $status, not 1"
grep -q "bad.csv, строка 3: Поле «Название» не заполнено." "$work/err" || fail "the bad row is not named: $(cat "$work/err")"
post_command '{"command":"all_workshop"}' | grep -q 'Механический' && fail "a file with a bad row was imported in part"

import --workshops "$work/missing.csv" 2>"$work/err" && fail "a missing file was imported"
grep -qF "missing.csv: файл $work/missing.csv не открывается: No such file or directory" "$work/err" ||
  fail "the missing file is told as: $(cat "$work/err")"

status=0
import --workshops "$work/w.csv" --encoding koi8-r 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "a wrong option exits with $status, not 2"
echo "import: all checks passed"
