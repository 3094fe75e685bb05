#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
"$root/scripts/page_deps.sh"
build="${KV_BUILD_DIR:-$root/build}"
cd "$build"
ctest --output-on-failure -j "${KV_JOBS:-$(nproc)}" --timeout 900
