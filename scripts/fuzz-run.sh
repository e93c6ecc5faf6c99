#!/usr/bin/env bash
# fuzz-run.sh <bin folder> [seconds]: runs every fuzz target for a fixed time on a scratch
# copy of its seed corpus (tests/fuzz/corpus/<target>) with its dictionary
# (tests/fuzz/<target>.dict), then prints one line per target: executions and findings.
# Findings (crash, leak, time-out, out-of-memory inputs) are kept in <bin>/../fuzz-findings;
# the exit status is non-zero when there is any.
set -uo pipefail
bin=$(cd "${1:?bin folder}" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")/.." && pwd)
fuzzdir=$here/tests/fuzz
findings=$(dirname "$bin")/fuzz-findings
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The system libraries' own leaks are not ours (as for make check); a sanitizer report stops
# the target with a finding.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

status=0
summary=()
for corpus in "$fuzzdir"/corpus/*/; do
  target=$(basename "$corpus")
  program=$bin/fuzz_$target
  if [ ! -x "$program" ]; then
    summary+=("$(printf '%-20s not built' "$target")")
    status=1
    continue
  fi
  work=$scratch/$target
  mkdir -p "$work/corpus" "$work/found"
  cp "$corpus"* "$work/corpus/" 2>/dev/null
  dict=()
  [ -f "$fuzzdir/$target.dict" ] && dict=(-dict="$fuzzdir/$target.dict")
  echo "== $target: ${seconds}s"
  # Each target is one process on one core; a single input running 25 s counts as a hang.
  ( cd "$work" && "$program" "${dict[@]}" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/found/" "$work/corpus" ) >"$work/log" 2>&1
  rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  grep -E '^#[0-9]+[[:space:]]+DONE|expectation failed|ERROR:|SUMMARY:' "$work/log" | head -n 4 | sed 's/^/   /'
  if [ $rc -ne 0 ] || [ -n "$(ls -A "$work/found")" ]; then
    status=1
    mkdir -p "$findings/$target"
    cp "$work/log" "$findings/$target/last-run.log"
    found=""
    for f in "$work/found"/*; do
      [ -e "$f" ] || continue
      cp "$f" "$findings/$target/"
      found+="$findings/$target/$(basename "$f") "
    done
    summary+=("$(printf '%-20s executions %-12s findings %s(log %s)' "$target" "${execs:-?}" "${found:-"exit $rc "}" "$findings/$target/last-run.log")")
  else
    summary+=("$(printf '%-20s executions %-12s findings 0' "$target" "${execs:-?}")")
  fi
done

echo
echo "fuzz run, ${seconds}s per target:"
printf '%s\n' "${summary[@]}"
exit $status
