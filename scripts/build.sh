#!/usr/bin/env bash
# Configures and builds into build/ (or $KV_BUILD_DIR). Extra arguments go to the configure step, e.g.
#   KV_BUILD_DIR=build-asan scripts/build.sh -DKV_SANITIZE=address,undefined -DKV_BENCHES=OFF
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
jobs="${KV_JOBS:-$(nproc)}"
# Paths in the compiler's cache are relative to the checkout, so a fresh clone in another folder reuses it.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j "$jobs"
