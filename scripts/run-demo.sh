#!/usr/bin/env bash
# Starts the console on the demo catalogue with two simulated matrices (demo-sims.sh):
#   "网口演示矩阵" on 127.0.0.1:5555 and "串口演示矩阵" on a pty linked as ports/COM1.
# The simulators stop when the console exits; SIGTERM or SIGINT stops all three.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
# shellcheck source=demo-sims.sh
source "$(dirname "$0")/demo-sims.sh"

console=
cleanup() {
  if [ -n "$console" ]; then
    kill "$console" 2>/dev/null || true
    wait "$console" 2>/dev/null || true
  fi
  stop_demo_sims
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

start_demo_sims "$bin" "$bin/ports" "$bin"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found; set DISPLAY (or run under xvfb-run)." >&2
fi
# In the background, so that a signal to this script is handled at once, not when the
# console ends.
"$bin/sarvelon" &
console=$!
status=0
wait "$console" || status=$?
console=
exit "$status"
