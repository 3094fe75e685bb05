#!/usr/bin/env bash
# Sets up the machine, builds, and runs the main job on the stand-ins as far as the system is built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${KV_BUILD_DIR:-$root/build}"

if [ ! -x "$build/src/episode/episode" ]; then
  echo "demo: stopped here: the episode program is not built yet."
  exit 0
fi
"$build/src/episode/episode" --version
"$build/src/episode/episode" --help
# The write step: the demo episode written from canned chat replies, pasted one stage at a time.
"$root/samples/demo/paste_demo.sh"
echo "demo: stopped here: the pipeline steps after this are not built yet."
