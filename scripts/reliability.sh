#!/usr/bin/env bash
# Runs the reliability suite with its long cases in a build folder (make reliability: the
# sanitizer build of make check) and prints one line of figures: bad inputs tried, crashes,
# sanitizer findings, kills, rows lost and the worst interface stall. The tests print
# "RELIABILITY key=value" lines; this sums them (the stalls take their largest). The soak's
# own lines ("soak: ...", one per row) follow. The whole output goes to <build>/reliability.log.
#
#   bash scripts/reliability.sh build-check
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-check}
[ -f "$build/CMakeCache.txt" ] || { echo "no build in $build" >&2; exit 2; }
build=$(cd "$build" && pwd)
log="$build/reliability.log"

export QT_QPA_PLATFORM=offscreen
export SARVELON_RELIABILITY_FULL=1
if grep -q '^SARVELON_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  # As make check runs the suite.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
fi

echo "reliability: running the suite in $build (log: $log)"
(cd "$build" && ctest -L reliability -V --timeout 1800) >"$log" 2>&1
status=$?

# Sums (or the largest, for max) of one figure over every test.
figure() { # key sum|max
  grep -oE "RELIABILITY $1=[0-9]+" "$log" | cut -d= -f2 |
    awk -v how="$2" 'BEGIN { v = 0 } { if (how == "max") { if ($1 > v) v = $1 } else v += $1 } END { print v }'
}

bad_inputs=$(figure bad_inputs sum)
kills=$(figure kills sum)
rows_lost=$(figure rows_lost sum)
stall=$(figure stall_ms max)
stall_update=$(figure stall_update_flood_ms max)
stall_junk=$(figure stall_junk_flood_ms max)
# Crashes: child processes that died (reported by the tests) and test programs that died or
# hung (ctest's own verdicts other than a plain failure).
child_crashes=$(figure crashes sum)
test_crashes=$(sed -n '/The following tests FAILED/,$p' "$log" | grep -cE '\((SEGFAULT|Subprocess aborted|Child aborted|Exception|ILLEGAL|BUS|Timeout|Subprocess killed|OTHER_FAULT|INTERRUPT|NUMERICAL)' || true)
crashes=$((child_crashes + test_crashes))
findings=$(grep -cE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$log" || true)

if [ "$status" -ne 0 ]; then
  echo "reliability: failures (see $log):"
  grep -E '^[0-9]+: (FAIL!|   Loc:)|The following tests FAILED|^\s+[0-9]+ - ' "$log" | head -40
fi
grep -E 'tests passed|Total Test time' "$log"
echo "reliability: ${bad_inputs} bad inputs tried, ${crashes} crashes, ${findings} sanitizer findings, ${kills} kills, ${rows_lost} rows lost, worst interface stall ${stall} ms (update flood ${stall_update} ms, 10 MB junk flood ${stall_junk} ms)"
# One line per row of the soak (its tables: SQLite files, a PostgreSQL server).
soak=$(grep -E '^([0-9]+: )?soak: ' "$log" | sed -E 's/^[0-9]+: //')
echo "${soak:-soak: no figures (see $log)}"

[ "$status" -eq 0 ] && [ "$crashes" -eq 0 ] && [ "$findings" -eq 0 ] && [ "$rows_lost" -eq 0 ]
