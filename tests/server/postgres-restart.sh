#!/usr/bin/env bash
# Restarts the cluster of postgres-start.sh on the same port, as a plant's database restarts at night: every
# session open to it is cut.
set -euo pipefail
state_dir=$1
cluster=$(cat "$state_dir/cluster")
pg_ctl=(/usr/lib/postgresql/15/bin/pg_ctl -D "$cluster/data" -l "$cluster/server.log" -m fast -w -t 30 restart)
if [ "$(id -u)" -eq 0 ]; then
  runuser -u postgres -- "${pg_ctl[@]}" >/dev/null
else
  "${pg_ctl[@]}" >/dev/null
fi
