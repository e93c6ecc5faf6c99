#!/usr/bin/env bash
# Two operator positions on one PostgreSQL server, with the demo simulators (demo-sims.sh):
#   - a throwaway cluster in a temporary folder, on a Unix socket only (run as the user
#     postgres when this runs as root), with the demo catalogue copied in by sarvelon-db;
#   - two program folders, desk1 and desk2, each with a copy of the console and its
#     engine.conf naming that server, and its console;
#   - "网口演示矩阵" on 127.0.0.1:5555, one matrix both desks share; "串口演示矩阵" on each
#     desk's own line (a serial matrix is wired to one desk): a simulator per desk on a pty
#     linked as deskN/ports/COM1.
# Everything it started stops when both consoles have closed, or on SIGTERM or Ctrl-C.
#   scripts/run-shared.sh [<bin>]
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
pgbin=${SARVELON_PG_BIN:-/usr/lib/postgresql/15/bin}
# shellcheck source=demo-sims.sh
source "$(dirname "$0")/demo-sims.sh"

work=
consoles=()
server_up=
# The server's own programs: root may not run a server, the user postgres does.
as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
cleanup() {
  local pid
  for pid in "${consoles[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${consoles[@]}"; do wait "$pid" 2>/dev/null || true; done
  consoles=()
  stop_demo_sims
  if [ -n "$server_up" ]; then
    as_server "$pgbin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

for program in sarvelon sarvelon-db matrix-sim; do
  [ -x "$bin/$program" ] || { echo "$bin/$program is missing (make run-shared builds it)" >&2; exit 1; }
done
[ -x "$pgbin/initdb" ] || { echo "$pgbin/initdb is missing (install postgresql)" >&2; exit 1; }

work=$(mktemp -d -t sarvelon-shared-XXXXXX)
chmod 711 "$work" # the server's user may pass through to its own folder
mkdir -p "$work/pg/socket"
if [ "$(id -u)" -eq 0 ]; then chown -R postgres: "$work/pg"; fi

echo "PostgreSQL: a throwaway cluster in $work/pg, on the socket $work/pg/socket"
(cd "$work/pg" && as_server "$pgbin/initdb" -D "$work/pg/data" -A trust -E UTF8 --locale=C -U postgres \
  --no-instructions >"$work/pg/initdb.log" 2>&1) || { cat "$work/pg/initdb.log" >&2; exit 1; }
server_up=1
(cd "$work/pg" && as_server "$pgbin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w \
  -o "-k '$work/pg/socket' -c listen_addresses=''" start >/dev/null) || { cat "$work/pg/log" >&2; exit 1; }
server="host=$work/pg/socket dbname=postgres user=postgres"

# The tables: the schema, then the demo catalogue and users copied in.
"$bin/sarvelon-db" init "$server"
"$bin/sarvelon-db" copy "$bin/KorvathDB" "$server"

for desk in desk1 desk2; do
  mkdir -p "$work/$desk/KorvathDB" "$work/$desk/ports"
  cp "$bin/sarvelon" "$work/$desk/"
  if [ -d "$bin/guide" ]; then cp -r "$bin/guide" "$work/$desk/"; fi
  printf 'engine = postgresql\nconnection = %s\n' "$server" >"$work/$desk/engine.conf"
done
start_demo_net_sim "$bin" "$work/net.log"
for desk in desk1 desk2; do
  start_demo_serial_sim "$bin" "$work/$desk/ports" "$work/$desk-serial.log"
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found; set DISPLAY (or run under xvfb-run)." >&2
fi
# In the background, so that a signal to this script is handled at once.
for desk in desk1 desk2; do
  "$work/$desk/sarvelon" &
  consoles+=("$!")
  echo "console (pid $!): $work/$desk"
done
status=0
for pid in "${consoles[@]}"; do
  wait "$pid" || status=$?
done
consoles=()
exit "$status"
