#!/usr/bin/env bash
# Times journal-server's import and migrate on a plant's worth of data and prints each beside its goal, with the
# command's peak memory:
#   import of 40 workshops, 2,000 machines, 200 repairmen and 100,000 journal rows (a crew of two each) from CSV
#   into an empty database: at most 10 s on SQLite, 20 s on PostgreSQL, memory bounded (the rows are streamed);
#   migrate of that journal with its history (every record imported is a change in it) SQLite -> PostgreSQL and
#   PostgreSQL -> SQLite: at most 30 s each way.
# PostgreSQL is a throwaway cluster of Debian's PostgreSQL 15 (tests/server/postgres-start.sh: fsync off; an import
# and a migration are one transaction each, so they wait for the disk once).
# Usage: bench/server/import-migrate.sh [BUILD_DIR]   (default build/ci; needs journal-server built). ROWS=N sets the
# journal rows (default 100000).
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$source_dir/build/ci}" && pwd)
server=$build/server/app/journal-server
rows=${ROWS:-100000}
work=$(mktemp -d)
trap '"$source_dir/tests/server/postgres-stop.sh" "$work/postgres" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
[ "$(id -u)" -eq 0 ] && chmod a+rx "$work"

# The plant's spreadsheets, as an export and the directories' own columns have them.
awk -v rows="$rows" -v dir="$work" 'BEGIN {
  print "Название;Описание;Дата постройки" > dir "/w.csv"
  for (w = 1; w <= 40; w++) printf "Цех №%d;Корпус %d;01.02.19%02d\n", w, w, 60 + w % 40 > dir "/w.csv"
  print "Название;Описание;Инвентарный номер;Цех (корпус)" > dir "/m.csv"
  for (m = 1; m <= 2000; m++) printf "Станок %d;\"Модель \"\"%d\"\"\";ИН-%05d;Цех №%d\n", m % 300, m, m, 1 + m % 40 > dir "/m.csv"
  print "Фамилия;Имя;Отчество;Профессия" > dir "/r.csv"
  for (r = 1; r <= 200; r++) printf "Слесарев%d;Пётр;Ильич;Слесарь %d разряда\n", r, 1 + r % 6 > dir "/r.csv"
  print "№;Оборудование;Инв. номер;Цех;Описание;Ремонтники;Начало;Окончание;Длительность, ч" > dir "/j.csv"
  for (j = 1; j <= rows; j++) {
    m = 1 + j % 2000; r = 1 + j % 200; day = 1 + j % 28; month = 1 + int(j / 28) % 12; year = 2010 + int(j / 336) % 15
    printf "%d;Станок %d;ИН-%05d;Цех №%d;Ремонт %d: замена узла;Слесарев%d Пётр Ильич, Слесарев%d Пётр Ильич;%02d.%02d.%d 08:%02d:00;%02d.%02d.%d 16:00:00;8\n",
      j, m % 300, m, 1 + m % 40, j, r, 1 + (r % 200), day, month, year, j % 60, day, month, year > dir "/j.csv"
  }
}'
files=(--workshops "$work/w.csv" --machines "$work/m.csv" --repairmen "$work/r.csv" --journal "$work/j.csv")

"$source_dir/tests/server/postgres-start.sh" "$work/postgres" >/dev/null
postgres_url=$(cat "$work/postgres/url")
postgres_location() { # SCHEMA
  psql -q "$postgres_url" -c "CREATE SCHEMA $1"
  echo "$postgres_url?options=-csearch_path%3D$1"
}
# An empty SQLite journal: a server makes it on its first start.
sqlite_location() { # NAME
  "$server" --listen 127.0.0.1:0 --data-dir "$work/data" --database "sqlite:$work/$1.sqlite3" >"$work/$1.out" 2>&1 &
  local pid=$!
  for _ in $(seq 100); do
    grep -qs "listening on" "$work/$1.out" && break
    sleep 0.1
  done
  kill "$pid"
  wait "$pid" || true
  echo "sqlite:$work/$1.sqlite3"
}

# Runs a command, failing on its failure, and prints its seconds and peak resident memory.
row() { # WHAT GOAL-SECONDS COMMAND...
  local what=$1 goal=$2
  shift 2
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" 2>"$work/err" >/dev/null ||
    { echo "$what failed: $(tail -5 "$work/err")" >&2; exit 1; }
  read -r seconds kib <"$work/time"
  awk -v what="$what" -v s="$seconds" -v kib="$kib" -v goal="$goal" 'BEGIN {
    printf "%-40s %8.1f s %9.1f MiB   <= %3d s  %s\n", what, s, kib / 1024, goal, s <= goal ? "met" : "MISSED"
  }'
}

printf 'journal rows: %d, CSV files %s\n\n' "$rows" "$(du -ch "$work"/*.csv | tail -1 | cut -f1)"
printf '%-40s %10s %13s   %-7s\n' "" "time" "peak memory" "goal"
sqlite_imported=$(sqlite_location imported)
row "import into SQLite" 10 "$server" import --database "$sqlite_imported" "${files[@]}"
postgres_imported=$(postgres_location imported)
row "import into PostgreSQL" 20 "$server" import --database "$postgres_imported" "${files[@]}"
postgres_migrated=$(postgres_location migrated)
row "migrate SQLite -> PostgreSQL" 30 "$server" migrate --from "$sqlite_imported" --to "$postgres_migrated"
row "migrate PostgreSQL -> SQLite" 30 "$server" migrate --from "$postgres_migrated" --to "sqlite:$work/back.sqlite3"
grep -h "Перенесено" "$work/err"
