#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite; then builds a second tree with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test under it but the whole-demo, page and
# real-time footage ones (ctest labels "slow" and "browser"). Any sanitizer report fails the command.
#   KV_BUILD_DIR, KV_ASAN_DIR   the two trees (build/, build-asan/)
#   KV_JOBS                     parallel jobs (all cores)
#   KV_SANITIZED=0              leaves the second tree out
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
asan="${KV_ASAN_DIR:-$root/build-asan}"
jobs="${KV_JOBS:-$(nproc)}"
"$root/scripts/setup.sh"
KV_BUILD_DIR="$build" "$root/scripts/build.sh"
"$root/scripts/page_deps.sh"

status=0
echo "== tests: the plain build ($build)"
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900) || status=1

if [ "${KV_SANITIZED:-1}" != 0 ]; then
  echo "== build: the sanitizer tree ($asan)"
  KV_BUILD_DIR="$asan" "$root/scripts/build.sh" -DKV_SANITIZE=address,undefined -DKV_BENCHES=OFF
  # Every program the tests start writes its address and leak reports into one folder as well as failing; a
  # report there fails the command even when a test took the program's failure for an expected one. Undefined
  # behaviour aborts the program (a signal no test expects of ours) and its report, on standard error, is
  # looked for in the run's log as well.
  reports="$asan/sanitizer-reports"
  rm -rf "$reports" && mkdir -p "$reports"
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:symbolize=1:strict_string_checks=1:check_initialization_order=1:log_path=$reports/asan:log_exe_name=1"
  export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:symbolize=1:report_error_type=1"
  log="$asan/sanitized-tests.log"
  echo "== tests: the sanitizer build ($asan), without the labels slow and browser"
  (cd "$asan" && ctest --output-on-failure -j "$jobs" --timeout 900 -LE 'slow|browser' 2>&1 | tee "$log"
   exit "${PIPESTATUS[0]}") || status=1
  # A program a test kills on purpose while its leak check runs at exit leaves only the checker's word that it
  # could not stop the program's threads: no finding, so it is shown and set apart, not counted.
  for f in "$reports"/*; do
    if [ -e "$f" ] && ! grep -q -v -E '^(==[^=]+)+==Unable to get registers from thread [0-9]+\.$' "$f"; then
      echo "== a leak check cut short by a kill: $f"; cat "$f"; rm -f "$f"
    fi
  done
  if [ -n "$(ls -A "$reports")" ] || grep -q -e "runtime error: " -e "ERROR: AddressSanitizer" -e "ERROR: LeakSanitizer" "$log"; then
    echo "== sanitizer reports"
    for f in "$reports"/*; do [ -e "$f" ] && { echo "--- $f"; cat "$f"; }; done
    grep -n -A12 -e "runtime error: " "$log" || true
    status=1
  else
    echo "== sanitizer reports: none"
  fi
fi
exit "$status"
