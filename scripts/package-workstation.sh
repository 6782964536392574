#!/usr/bin/env bash
# Builds the plant's client package (build/package/packages/repair-journal_*.deb) on the machine of the installed
# server, with the server's own access key and CA, for the name the workstations reach it by:
#   scripts/package-workstation.sh journal.plant.example
# The port is that of LISTEN in /etc/default/journal-server. The CA is the server's local one (DATA_DIR/tls/ca.pem),
# whose certificate must name NAME in CERT_NAMES; or, with --ca FILE, the plant's own CA that signs the certificate
# given in OPTIONS. Reading the key and the CA takes root (sudo). Further arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
  echo "package-workstation: $*" >&2
  exit 1
}
[ $# -ge 1 ] && [[ $1 != -* ]] || { echo "usage: scripts/package-workstation.sh NAME [--ca FILE] [CMAKE-ARGUMENTS...]" >&2; exit 2; }
name=$1
shift
ca=""
if [ "${1-}" = --ca ]; then
  ca=$2
  shift 2
fi
defaults=${JOURNAL_SERVER_DEFAULTS:-/etc/default/journal-server}
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
options=$("${sudo[@]}" cat "$defaults") || fail "cannot read $defaults: is journal-server installed here?"
# setting NAME: the value of NAME= in the options file, without its quotes.
setting() { sed -n "s/^[[:space:]]*$1=//p" <<<"$options" | tail -n 1 | sed "s/^\"\(.*\)\"$/\1/; s/^'\(.*\)'$/\1/"; }

listen=$(setting LISTEN)
case ${listen%:*} in
127.* | localhost | '[::1]') echo "package-workstation: LISTEN=$listen in $defaults: only this machine reaches the server; for the workstations set LISTEN=0.0.0.0:${listen##*:} and restart the service" >&2 ;;
esac
if [ -z "$ca" ]; then
  data_dir=$(setting DATA_DIR)
  ca=${data_dir:-/var/lib/journal-server}/tls/ca.pem
  case ",$(setting CERT_NAMES | tr -d ' ')," in
  *",$name,"*) ;;
  *) [ "$name" = localhost ] || fail "$name is not in CERT_NAMES of $defaults: add it, restart the service (systemctl restart journal-server), then build again" ;;
  esac
fi
"${sudo[@]}" test -f "$ca" || fail "there is no $ca: the service makes its local CA when it first starts"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Copies that the build, running as this user, can read; they go with the temporary folder.
"${sudo[@]}" install -o "$(id -u)" -m 0600 "$(setting KEY_FILE)" "$work/access-key"
"${sudo[@]}" install -o "$(id -u)" -m 0644 "$ca" "$work/ca.pem"
bash scripts/package.sh -DJOURNAL_BUILD_SERVER=OFF -DJOURNAL_SERVER_URL="https://$name:${listen##*:}/api/index" \
  -DJOURNAL_CA_FILE="$work/ca.pem" -DJOURNAL_ACCESS_KEY_FILE="$work/access-key" "$@"
