#!/usr/bin/env bash
# report-test.sh SERVER sqlite|postgresql: the real journal-server's reliability report of a month in which one
# machine had a repair of 8.5 h and one unfinished since the last day's 08:30 (15.5 h), in each grouping and form,
# and the bad periods and options refused with exit status 2.
set -euo pipefail
server=$1
kind=$2
work=$(mktemp -d)
pid=""
schema=""
source "$(dirname "$0")/server-process.sh"
trap clean_up EXIT
ca=$work/data/tls/ca.pem

use_database "$kind" report
start_server "$work/server" --data-dir "$work/data" --database "$location"
add_plant
save_repair() { # START-DATE [FINISH-DATE]
  local finish=""
  [ -n "${2:-}" ] && finish=',"finish_date_service":"'"$2"'","finish_time_service":"17:00:00"'
  post_command '{"command":"save_service","id_service":"0","id_machine_service":"'"$machine"'",
    "description_service":"Замена ремня","ids_repairman_service":"{\"ids_repairman\":[]}",
    "start_date_service":"'"$1"'","start_time_service":"08:30:00"'"$finish"'}' | grep -q '"success":true'
}
save_repair 10.03.2025 10.03.2025
save_repair 31.03.2025

report() { "$server" report --database "$location" --from 01.03.2025 --to 31.03.2025 "$@"; }
figures='"2";"1";"24,00";"12,00";"360,00";"96,77"'
expect_csv() { # FILE LINE...: FILE holds the byte order mark and then LINEs, each ending in CRLF
  local file=$1
  shift
  printf '\xEF\xBB\xBF' >"$work/expected"
  for line in "$@"; do printf '%s\r\n' "$line" >>"$work/expected"; done
  cmp "$file" "$work/expected" || fail "$(basename "$file") is not as expected: $(cat -A "$file")"
}

report --format csv >"$work/machines.csv"
expect_csv "$work/machines.csv" \
  '"Оборудование";"Инв. номер";"Цех";"Ремонтов";"Не закончено";"Простой, ч";"Среднее время ремонта (MTTR), ч";"Средняя наработка на отказ (MTBF), ч";"Коэффициент готовности, %"' \
  '"Станок";"1";"Цех";'"$figures" '"Итого";"";"";'"$figures"
report --by workshop --format csv --output "$work/workshops.csv"
expect_csv "$work/workshops.csv" \
  '"Цех";"Единиц оборудования";"Ремонтов";"Не закончено";"Простой, ч";"Среднее время ремонта (MTTR), ч";"Средняя наработка на отказ (MTBF), ч";"Коэффициент готовности, %"' \
  '"Цех";"1";'"$figures" '"Итого";"1";'"$figures"
report --by month --format csv >"$work/months.csv"
expect_csv "$work/months.csv" \
  '"Месяц";"Ремонтов";"Не закончено";"Простой, ч";"Среднее время ремонта (MTTR), ч";"Средняя наработка на отказ (MTBF), ч";"Коэффициент готовности, %"' \
  '"03.2025";'"$figures" '"Итого";'"$figures"

report >"$work/text"
grep -q '^Станок        1           Цех         2             1       24,00  ' "$work/text" ||
  fail "the text table is not aligned: $(cat "$work/text")"
"$server" report --database "$location" --from 01.02.2025 --to 28.02.2025 | grep -q '^Итого .*  0,00  *—  *—  *100,00$' ||
  fail "a month without repairs: $("$server" report --database "$location" --from 01.02.2025 --to 28.02.2025)"
report --format xlsx --output "$work/report.xlsx"
[ "$(head -c 2 "$work/report.xlsx")" = PK ] || fail "no workbook"

# refused ARGS...: report ARGS exits with 2 and says why in one line or two.
refused() {
  local status=0
  "$server" report --database "$location" "$@" >/dev/null 2>"$work/err" || status=$?
  [ "$status" = 2 ] || fail "report $* exited with $status: $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" -le 2 ] || fail "report $* says too much: $(cat "$work/err")"
}
refused --from 31.02.2025 --to 31.03.2025
refused --from 31.03.2025 --to 01.03.2025
grep -q 'раньше его начала' "$work/err" || fail "a period backwards: $(cat "$work/err")"
refused --from 01.01.2999 --to 31.01.2999
grep -q 'Период начинается в будущем' "$work/err" || fail "a period in the future: $(cat "$work/err")"
refused --from 01.03.2025 --to 31.03.2025 --by week
refused --from 01.03.2025
echo "1 passed, 0 failed"
