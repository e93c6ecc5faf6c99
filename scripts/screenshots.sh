#!/usr/bin/env bash
# make screenshots: the README's pictures, taken from the real windows under Xvfb with the
# two demo simulators (demo-sims.sh) on a copy of the demo tables.
#   scripts/screenshots.sh <bin> <out folder>
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
out=$(mkdir -p "${2:-docs/images}" && cd "${2:-docs/images}" && pwd)
# shellcheck source=demo-sims.sh
source "$(dirname "$0")/demo-sims.sh"

work=$(mktemp -d)
cleanup() {
  stop_demo_sims
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

mkdir -p "$work/KorvathDB" "$work/ports" "$work/home"
for table in MatrixDB.DB ChannelDescDB.DB ScreenDescDB.DB RoleDB.db; do
  cp "$bin/KorvathDB/$table" "$work/KorvathDB/"
done
cp -r "$bin/guide" "$work/"
start_demo_sims "$bin" "$work/ports" "$work"

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
  xvfb-run -a -s "-screen 0 1280x800x24" "$bin/sarvelon-shots" "$work/" "$out"
ls -l "$out"
