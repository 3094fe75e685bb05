#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
# The page tests' one dependency, as the lock file pins it.
ui="$root/tests/ui"
if [ ! -d "$ui/node_modules" ] || [ "$ui/package-lock.json" -nt "$ui/node_modules" ]; then
  (cd "$ui" && npm ci --no-audit --no-fund --ignore-scripts && touch node_modules) ||
    echo "test: npm ci did not finish; the page tests will say they are skipped"
fi
build="${KV_BUILD_DIR:-$root/build}"
cd "$build"
ctest --output-on-failure -j "${KV_JOBS:-$(nproc)}" --timeout 900
