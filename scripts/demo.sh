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
episode="$build/src/episode/episode"

# A demo workspace of its own, with a settings file pointing at it and one empty episode folder.
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo/workspace/Episode1"
json_path=$(printf '%s' "$demo/workspace" | sed 's/\\/\\\\/g; s/"/\\"/g')
printf '{\n  "workspace": "%s"\n}\n' "$json_path" > "$demo/episode.config.json"

echo "demo: episode --version"
"$episode" --version
echo
echo "demo: episode --help"
"$episode" --help
echo
echo "demo: episode status (workspace $demo/workspace, one empty episode)"
"$episode" status --config "$demo/episode.config.json"
echo
echo "demo: the write step - a new episode written from canned chat replies, pasted one stage at a time"
KV_DEMO_DIR="$demo/paste" "$root/samples/demo/paste_demo.sh"
echo
echo "demo: stopped here: the steps after the write step (build, recording, footage and render) are not"
echo "demo: built yet."
