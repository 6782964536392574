#!/usr/bin/env bash
# Builds the Debian packages and checks them: their files, lintian, the desktop entry and the systemd unit. As root
# it also installs both where no systemd runs (a container), runs the installed server the way its unit does, asks it
# for the journal over HTTPS, runs the README's maintenance commands on the service's database, builds the plant's
# client package from the server's own key and CA for a name of the plant (an /etc/hosts alias of 127.0.0.1) and
# checks that it reaches the server while a client with the public key is refused, then removes and purges both and
# looks for anything of theirs left behind.
set -Eeuo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS
work=$(mktemp -d)
server_pid=""
installed=""
alias_name=journal.plant.test
alias_added=""
postgres=""
passed=0

cleanup() {
  local status=$?
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  [ -n "$postgres" ] && bash tests/server/postgres-stop.sh "$postgres"
  # Written in place: /etc/hosts may be a mount of its own, which a rename would not replace.
  if [ -n "$alias_added" ]; then
    grep -vxF "127.0.0.1 $alias_name # package-test" /etc/hosts >"$work/hosts" && cat "$work/hosts" >/etc/hosts
  fi
  [ -n "$installed" ] && dpkg --purge repair-journal journal-server >/dev/null 2>&1
  rm -rf "$work"
  [ "$status" -eq 0 ] || echo "packaging: $passed passed, 1 failed"
}
trap cleanup EXIT
trap 'echo "packaging: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
fail() {
  echo "packaging: $*" >&2
  exit 1
}
pass() {
  passed=$((passed + 1))
  echo "packaging: ok: $*"
}

# The client package carries the CA it is built with; a throwaway one stands in for a plant's.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout /dev/null -subj /CN=test-ca -days 1 \
  -out "$work/ca.pem" 2>/dev/null
bash scripts/package.sh -DJOURNAL_CA_FILE="$work/ca.pem" >"$work/package.log" 2>&1 || { cat "$work/package.log"; fail "packages not built"; }
client=$(echo build/package/packages/repair-journal_*.deb)
server=$(echo build/package/packages/journal-server_*.deb)
[ -f "$client" ] && [ -f "$server" ] || fail "expected one package of each: $(ls build/package/packages)"
version=$(sed -n 's/^project(RepairJournal VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for package in "$client" "$server"; do
  [ "$(dpkg-deb -f "$package" Version)" = "$version" ] || fail "$package is not version $version"
done
pass "both packages built, version $version ($((SECONDS - started)) s)"

mkdir "$work/client" "$work/server"
dpkg-deb -x "$client" "$work/client"
dpkg-deb -x "$server" "$work/server"
# What each package must hold, with the mode where it matters.
while read -r tree path mode; do
  [ -e "$work/$tree/$path" ] || fail "$tree package lacks $path"
  [ "$mode" = - ] || [ "$(stat -c %a "$work/$tree/$path")" = "$mode" ] || fail "$path has mode $(stat -c %a "$work/$tree/$path")"
done <<FILES
client usr/bin/repair-journal 755
client usr/share/applications/repair-journal.desktop -
client usr/share/icons/hicolor/scalable/apps/repair-journal.svg -
client usr/share/repair-journal/ca.pem 644
client usr/share/man/man1/repair-journal.1.gz -
client usr/share/doc/repair-journal/copyright -
server usr/sbin/journal-server 755
server lib/systemd/system/journal-server.service 644
server lib/systemd/system/journal-server-backup.service 644
server lib/systemd/system/journal-server-backup.timer 644
server usr/libexec/journal-server/backup-journal 755
server usr/libexec/journal-server/serve 755
server etc/default/journal-server 640
server etc/journal-server 755
server usr/share/man/man8/journal-server.8.gz -
server usr/share/doc/journal-server/copyright -
FILES
for side in 16 24 32 48 64 128 256; do
  file "$work/client/usr/share/icons/hicolor/${side}x$side/apps/repair-journal.png" | grep -q "PNG image data, $side x $side," ||
    fail "no $side pixel PNG icon"
done
cmp -s "$work/ca.pem" "$work/client/usr/share/repair-journal/ca.pem" || fail "the client package carries another CA"
grep -q /usr/share/repair-journal/ca.pem "$work/client/usr/bin/repair-journal" || fail "the program does not read the CA its package carries"
[ "$(dpkg-deb --ctrl-tarfile "$server" | tar -xO ./conffiles)" = /etc/default/journal-server ] ||
  fail "the server's options are not its one conffile"
[ ! -e "$work/server/etc/journal-server/access-key" ] || fail "the server package carries an access key: every plant would share it"
dpkg-deb -f "$server" Recommends | grep -qw postgresql-client || fail "the server package does not recommend pg_dump's postgresql-client"
dpkg-deb -f "$client" Depends | grep -qw fonts-dejavu-core || fail "the client package does not depend on the printed documents' font, fonts-dejavu-core"
pass "the packages hold the program, menu entry, icons, CA, units, scripts, options, key folder and manual pages"

lintian --fail-on error "$client" "$server" >"$work/lintian" 2>&1 || { cat "$work/lintian"; fail "lintian found errors"; }
sed 's/^/packaging: lintian: /' "$work/lintian" | grep -v 'running with root privileges' || true
pass "lintian: no errors"

desktop-file-validate "$work/client/usr/share/applications/repair-journal.desktop" >"$work/desktop" 2>&1 || true
[ ! -s "$work/desktop" ] || { cat "$work/desktop"; fail "the desktop entry is not valid"; }
grep -qx 'Name=Ремонт оборудования' "$work/client/usr/share/applications/repair-journal.desktop" || fail "the menu entry has another name"
pass "desktop-file-validate: the desktop entry is valid"

# Verifying inside the package's tree needs the system's own units beside it. It reports what it ignores, so any
# word from it is a fault.
mkdir -p "$work/server/usr/lib/systemd"
cp -a /usr/lib/systemd/system "$work/server/usr/lib/systemd/"
units=(journal-server.service journal-server-backup.service journal-server-backup.timer)
systemd-analyze verify --man=no --root="$work/server" "${units[@]/#/$work/server/lib/systemd/system/}" >"$work/verify" 2>&1 ||
  { cat "$work/verify"; fail "systemd-analyze refused the units"; }
[ ! -s "$work/verify" ] || { cat "$work/verify"; fail "systemd-analyze found faults in the units"; }
pass "systemd-analyze verify: the service, the backup service and its timer are sound"

if [ "$(id -u)" -ne 0 ]; then
  echo "packaging: installing needs root: install, serve, remove and purge not tested"
  echo "packaging: $passed passed, 0 failed"
  exit 0
fi

# dpkg knows a package that is installed or whose configuration is left.
known() { dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null | grep -qvx 'not-installed'; }
# Installing would purge a real installation of this machine, and its journal with it.
for package in repair-journal journal-server; do
  if known "$package"; then
    fail "$package is on this machine already: purge it first (apt-get purge $package)"
  fi
done
if getent passwd journal >/dev/null || getent group journal >/dev/null || [ -e /var/lib/journal-server ]; then
  fail "a user or group journal or /var/lib/journal-server exists already: the purge check would be wrong"
fi

# Every path under the system's folders, except the package manager's records and what other programs keep
# changing there (PostgreSQL's clusters, X servers' compiled keymaps).
snapshot() {
  find /etc /usr /var/lib /opt /srv -xdev \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/lib/postgresql \
    -o -path /var/lib/xkb \) -prune -o -print | sort >"$1"
}
# Paths of $2 not in $1, less those that other packages own and the caches that their triggers rebuild.
appeared() {
  comm -13 "$1" "$2" | { grep -vxE '/etc/(passwd|group|shadow|gshadow|subuid|subgid)-|.*/mimeinfo\.cache|.*/icon-theme\.cache' || true; } |
    while IFS= read -r path; do
      owners=$({ dpkg-query -S "$path" 2>/dev/null || true; } | sed -n 's/: .*//p' | tr ',' '\n' | tr -d ' ')
      if [ -z "$owners" ] || ! echo "$owners" | grep -qvxE 'repair-journal|journal-server'; then
        echo "$path"
      fi
    done
}
snapshot "$work/before"

export DEBIAN_FRONTEND=noninteractive
installed=yes
[ ! -d /run/systemd/system ] || fail "systemd runs here: this test checks an installation without it"
apt-get install -y -q "./$client" "./$server" >"$work/apt" 2>&1 || { cat "$work/apt"; fail "apt-get install failed"; }
[ "$(getent passwd journal | cut -d: -f3)" -lt 1000 ] || fail "journal is not a system user"
# Without systemd the configure step says once how to start the server, with the README's command.
start_by_hand='runuser -u journal -- /usr/libexec/journal-server/serve'
tr -d '\r' <"$work/apt" >"$work/apt.lines"
[ "$(grep -c "systemd не запущен" "$work/apt.lines")" = 1 ] && grep -qxF "  $start_by_hand" "$work/apt.lines" ||
  { cat "$work/apt"; fail "the installation did not say once how to start the server by hand"; }
grep -qF "$start_by_hand" README.md || fail "the README does not give the command that starts the server by hand"
for folder in /var/lib/journal-server /var/lib/journal-server/backups; do
  [ "$(stat -c '%U:%G %a' "$folder")" = 'journal:journal 750' ] || fail "$folder is $(stat -c '%U:%G %a' "$folder" 2>&1)"
done
key=$(cat /etc/journal-server/access-key)
[[ $key =~ ^[A-Za-z]{12}$ ]] && [ "$key" != QmWrTsXnPdKa ] || fail "the first installation's key is '$key'"
for file in /etc/default/journal-server /etc/journal-server/access-key; do
  [ "$(stat -c '%U:%G %a' "$file")" = 'root:journal 640' ] || fail "$file is $(stat -c '%U:%G %a' "$file")"
done
# Installed, the unit's manual page resolves too.
systemd-analyze verify "${units[@]}" >"$work/verify" 2>&1 || { cat "$work/verify"; fail "the installed units are refused"; }
[ ! -s "$work/verify" ] || { cat "$work/verify"; fail "systemd-analyze found faults in the installed units"; }
man -w journal-server >/dev/null || fail "man journal-server finds no page"
pass "installed without systemd: system user journal, data and backups folders, a random key of 12 letters, options and key for root and journal only, how to start by hand, the units verified, man journal-server"

# The unit's settings, and its options file read as systemd reads it. The port is the system's choice, as an admin's
# edit of the file would set it; the file itself stays as installed.
unit_value() { sed -n "s/^$1=//p" "/lib/systemd/system/${2:-journal-server.service}"; }
declare -A environment
while IFS= read -r line || [ -n "$line" ]; do
  line=$(echo "$line" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
  [[ -z $line || $line == '#'* ]] && continue
  value=${line#*=}
  [[ $value == \"*\" ]] && value=${value:1:-1}
  environment[${line%%=*}]=$value
done < <(sed "s/^LISTEN=.*/LISTEN=127.0.0.1:0/; s/^CERT_NAMES=.*/CERT_NAMES=$alias_name/" "$(unit_value EnvironmentFile)")
state_dir=/var/lib/$(unit_value StateDirectory)
user=$(unit_value User)
command=()
set -f
for word in $(unit_value ExecStart); do
  case $word in
    '${'*'}') name=${word:2:-1}; command+=("${environment[$name]-}") ;;
    '$'*) read -ra words <<<"${environment[${word:1}]-}"; command+=("${words[@]}") ;;
    *'$'*) fail "ExecStart word $word is more than this test's emulation of systemd" ;;
    *) command+=("$word") ;;
  esac
done
set +f
assignments=()
for name in "${!environment[@]}"; do assignments+=("$name=${environment[$name]}"); done

(
  umask "$(unit_value UMask)"
  exec setpriv --reuid="$user" --regid="$(unit_value Group)" --init-groups --no-new-privs \
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$state_dir" USER="$user" LOGNAME="$user" "${assignments[@]}" \
    "${command[@]}"
) >"$work/out" 2>"$work/err" &
server_pid=$!
for _ in $(seq 100); do
  grep -q '^listening on' "$work/out" && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
port=$(sed -n 's|^listening on https://127.0.0.1:\([0-9]*\)/api/index$|\1|p' "$work/out")
[ -n "$port" ] || { cat "$work/out" "$work/err"; fail "the installed server did not start"; }
[ "$(ps -o user= -p "$server_pid")" = "$user" ] || fail "the server runs as $(ps -o user= -p "$server_pid")"
if tr '\0' ' ' <"/proc/$server_pid/cmdline" | grep -qF "$key"; then fail "the access key shows in the process list"; fi
answer=$(curl -sS --cacert "$state_dir/tls/ca.pem" "https://localhost:$port/api/index" \
  --data "data=%7B%22command%22%3A%22all_service%22%7D&key=$key")
[[ $answer == *'"success":true'* ]] || fail "all_service answered: $answer"
[ "$(stat -c '%U %a' "$state_dir/journal.sqlite3")" = "$user 640" ] || fail "the database is $(stat -c '%U %a' "$state_dir/journal.sqlite3")"

# The backup service's command, as its unit runs it while the server serves: twice, keeping one backup.
backup_unit=journal-server-backup.service
for round in 1 2; do
  [ "$round" = 1 ] || sleep 1 # the backups' names tell their second
  (
    umask "$(unit_value UMask $backup_unit)"
    exec setpriv --reuid="$(unit_value User $backup_unit)" --regid="$(unit_value Group $backup_unit)" --init-groups \
      --no-new-privs env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$state_dir" "${assignments[@]}" BACKUP_KEEP=1 \
      "$(unit_value ExecStart $backup_unit)"
  ) >"$work/backup.out" 2>&1 || { cat "$work/backup.out"; fail "the backup service's command failed"; }
  ls "$state_dir/backups" >>"$work/backups"
done
backups=$(ls "$state_dir/backups")
[[ $backups =~ ^journal-[0-9]{8}-[0-9]{6}\.sqlite3$ ]] || fail "the backups folder holds: $backups"
[ "$(sort -u "$work/backups" | wc -l)" = 2 ] || fail "the second backup did not replace the first: $(cat "$work/backups")"
[ "$(stat -c '%U %a' "$state_dir/backups/$backups")" = "$user 640" ] || fail "the backup is $(stat -c '%U %a' "$state_dir/backups/$backups")"
head -c 16 "$state_dir/backups/$backups" | grep -q 'SQLite format 3' || fail "the backup is no SQLite database"

# The README's commands as the service's user, without --data-dir: a workshop deleted over HTTPS is in the history
# of the service's database, and comes back by undo; a backup before an update goes to the backups folder.
post() {
  curl -sS --cacert "$state_dir/tls/ca.pem" "https://localhost:$port/api/index" --data-urlencode "data=$1" \
    --data-urlencode "key=$key"
}
as_journal() { runuser -u "$user" -- "$@"; }
post '{"command":"save_workshop","id_workshop":"0","name_workshop":"Цех","description_workshop":"","date_workshop":"01.02.1990"}' |
  grep -q '"success":true' || fail "the workshop was not saved"
workshop=$(post '{"command":"all_workshop"}' | grep -o '"Id":"[0-9]*"' | head -n 1 | tr -dc 0-9)
post '{"command":"delete_workshop","id":"'"$workshop"'"}' | grep -q '"success":true' || fail "the workshop was not deleted"
as_journal journal-server history --kind workshop --id "$workshop" >"$work/history" 2>&1 || { cat "$work/history"; fail "history failed"; }
deletion=$(sed -n 's/^№\([0-9]*\) .*удалён цех.*/\1/p' "$work/history")
[ -n "$deletion" ] || fail "history does not list the deletion: $(cat "$work/history")"
as_journal journal-server undo "$deletion" --dry-run 2>&1 | grep -q "^Можно отменить изменение №$deletion" || fail "the dry run refused"
as_journal journal-server undo "$deletion" 2>&1 | grep -q "^Отменено изменение №$deletion" || fail "the undo failed"
post '{"command":"all_workshop"}' | grep -q '"Id":"'"$workshop"'"' || fail "the undo did not reach the service's database"
as_journal journal-server backup "$state_dir/backups/before-update.sqlite3" 2>"$work/err" || fail "backup failed: $(cat "$work/err")"
[ "$(stat -c '%U %a' "$state_dir/backups/before-update.sqlite3")" = "$user 640" ] || fail "the backup before an update is $(stat -c '%U %a' "$state_dir/backups/before-update.sqlite3")"
pass "the README's history, undo and backup commands, without --data-dir, worked on the service's database"

# The plant's client package, built from the server's own key and CA for the name the workstations use; the server's
# package stays beside it. The name is an alias of 127.0.0.1; the options name the port the server got.
printf '127.0.0.1 %s # package-test\n' "$alias_name" >>/etc/hosts
alias_added=yes
sed "s/^LISTEN=.*/LISTEN=127.0.0.1:$port/; s/^CERT_NAMES=.*/CERT_NAMES=$alias_name/" /etc/default/journal-server >"$work/options"
JOURNAL_SERVER_DEFAULTS=$work/options bash scripts/package-workstation.sh "$alias_name" >"$work/workstation.log" 2>&1 ||
  { cat "$work/workstation.log"; fail "the plant's client package was not built"; }
[ -f "$server" ] || fail "building the client package deleted the server package"
# Of the same version as the one installed, which apt would leave as it is.
dpkg -i "$client" >"$work/apt" 2>&1 || { cat "$work/apt"; fail "the plant's client package did not install"; }
cmp -s "$state_dir/tls/ca.pem" /usr/share/repair-journal/ca.pem || fail "the plant's client package carries another CA"
# The probe, built with the package, asks the server once through the program's channel with the build's settings.
probe=build/package/client/app/repair-journal-probe
"$probe" >"$work/probe" || fail "the plant's client does not reach https://$alias_name:$port: $(cat "$work/probe")"
# The same build with the public key; the CA is the one the package installed.
cmake -S . -B build/package -DJOURNAL_ACCESS_KEY_FILE= -DJOURNAL_PACKAGE_CA=OFF -DJOURNAL_CA_FILE=/usr/share/repair-journal/ca.pem \
  >"$work/probe.log" 2>&1 && cmake --build build/package --target repair-journal-probe >>"$work/probe.log" 2>&1 ||
  { cat "$work/probe.log"; fail "no probe with the public key built"; }
if "$probe" >"$work/probe"; then fail "a client with the public key was served: $(cat "$work/probe")"; fi
grep -q "Неверный ключ доступа" "$work/probe" || fail "the public key's refusal: $(cat "$work/probe")"
pass "the plant's client package, built from the server's key and CA, reached the server at https://$alias_name:$port; the public key was refused"
kill -TERM "$server_pid"
wait "$server_pid" || fail "the server did not stop cleanly"
server_pid=""
pass "the installed server ran as $user with the installed options and answered all_service over HTTPS with its CA; the backup service's command wrote $backups and kept only the newest"

# The README's move to PostgreSQL, then its commands as they are written: they follow DATABASE and PGPASSWORD of the
# options file, and the stale SQLite file is refused by name. A change made in PostgreSQL itself stands for the
# workstations' changes there.
postgres=$work/postgres
bash tests/server/postgres-start.sh "$postgres" >/dev/null
base_url=$(cat "$postgres/url")
psql "$base_url" -q -c "CREATE ROLE journal LOGIN PASSWORD 'plant-secret'" -c 'CREATE DATABASE journal OWNER journal' >/dev/null
pg_url=${base_url/postgres@/journal@}
pg_url=${pg_url%/postgres}/journal
PGPASSWORD=plant-secret runuser -u "$user" -w PGPASSWORD -- journal-server migrate \
  --from "sqlite:$state_dir/journal.sqlite3" --to "$pg_url" 2>"$work/err" || fail "migrate failed: $(cat "$work/err")"
sed -i "s|^DATABASE=.*|DATABASE=$pg_url|; s|^#PGPASSWORD=.*|PGPASSWORD=plant-secret|" /etc/default/journal-server
PGPASSWORD=plant-secret psql "$pg_url" -qc "DELETE FROM workshop WHERE id = $workshop" || fail "no deletion in PostgreSQL"
as_journal journal-server history --kind workshop --id "$workshop" >"$work/history" 2>&1 || { cat "$work/history"; fail "history on PostgreSQL failed"; }
deletion=$(sed -n 's/^№\([0-9]*\) .*удалён цех.*(напрямую в базе).*/\1/p' "$work/history")
[ -n "$deletion" ] || fail "history does not list the deletion in PostgreSQL: $(cat "$work/history")"
as_journal journal-server undo "$deletion" --dry-run 2>&1 | grep -q "^Можно отменить изменение №$deletion" || fail "the dry run on PostgreSQL refused"
as_journal journal-server undo "$deletion" 2>&1 | grep -q "^Отменено изменение №$deletion" || fail "the undo on PostgreSQL failed"
[ "$(PGPASSWORD=plant-secret psql "$pg_url" -Atc "SELECT count(*) FROM workshop WHERE id = $workshop")" = 1 ] ||
  fail "the undo did not reach PostgreSQL"
as_journal journal-server backup "$state_dir/backups/after-move.dump" 2>"$work/err" || fail "backup of PostgreSQL failed: $(cat "$work/err")"
grep -q pg_dump "$work/err" || fail "the backup after the move was not pg_dump's: $(cat "$work/err")"
if as_journal journal-server history --data-dir "$state_dir" >/dev/null 2>"$work/err"; then fail "--data-dir worked on the stale SQLite file"; fi
grep -qF "служба работает с базой $pg_url" "$work/err" || fail "the stale folder's refusal: $(cat "$work/err")"
bash tests/server/postgres-stop.sh "$postgres"
postgres=""
pass "after the move to PostgreSQL the same README commands worked on PostgreSQL, and --data-dir of the stale SQLite file was refused"

apt-get remove -y -q repair-journal journal-server >"$work/apt" 2>&1 || { cat "$work/apt"; fail "apt-get remove failed"; }
snapshot "$work/removed"
# dpkg keeps a removed package's configuration until it is purged; systemd keeps the service's enablement.
appeared "$work/before" "$work/removed" >"$work/appeared"
kept='^/var/lib/journal-server(/|$)|^/etc/default/journal-server$|^/etc/journal-server(/access-key)?$'
kept+='|^/etc/systemd/system/(multi-user|timers)\.target\.wants(/journal-server(-backup)?\.(service|timer))?$'
kept+='|^/var/lib/systemd/deb-systemd-helper-enabled(/(multi-user|timers)\.target\.wants)?(/journal-server(-backup)?\.(service|timer)(\.dsh-also)?)?$'
left=$(grep -vE "$kept" "$work/appeared" || true)
[ -z "$left" ] || fail "left after remove: $left"
[ -f "$state_dir/journal.sqlite3" ] || fail "remove lost the journal"
pass "remove kept the journal in $state_dir and the configuration, nothing else"

# The client has no configuration, so removing it purged it already.
if known repair-journal; then fail "removing left repair-journal known to dpkg"; fi
apt-get purge -y -q journal-server >"$work/apt" 2>&1 || { cat "$work/apt"; fail "apt-get purge failed"; }
installed=""
snapshot "$work/purged"
left=$(appeared "$work/before" "$work/purged")
[ -z "$left" ] || fail "left after purge: $left"
if getent passwd journal >/dev/null || getent group journal >/dev/null; then fail "purge left the user or group journal"; fi
if known journal-server; then fail "purging left journal-server known to dpkg"; fi
pass "purge left nothing: no file, no user, no group ($((SECONDS - started)) s in all)"
echo "packaging: $passed passed, 0 failed"
