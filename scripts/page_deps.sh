#!/usr/bin/env bash
# The page's browser driver (the page tests' one dependency, and the demo's look at the page), as the lock
# file pins it. A machine where it cannot be fetched goes on without it: the page tests and the demo say so.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
ui="$root/tests/ui"
if [ ! -d "$ui/node_modules" ] || [ "$ui/package-lock.json" -nt "$ui/node_modules" ]; then
  (cd "$ui" && npm ci --no-audit --no-fund --ignore-scripts && touch node_modules) ||
    echo "npm ci did not finish in tests/ui; the page tests and the demo's look at the page are skipped"
fi
exit 0
