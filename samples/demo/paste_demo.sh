#!/usr/bin/env bash
# Writes the demo episode from its canned chat replies: `episode new`, then each reply pasted below the
# header of the reply file exactly as a buyer would, and `episode write N` after each paste.
# The work folder is $KV_DEMO_DIR, or a fresh one under /tmp.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
episode="$build/src/episode/episode"
work="${KV_DEMO_DIR:-$(mktemp -d /tmp/kv_paste_demo_XXXXXX)}"
mkdir -p "$work/episodes"

# The settings: the demo workspace, the shipped genre profiles and, when it is built, our build factory
# (its own gate and builder then take part in the write step's gates).
factory=""
if [ -x "$build/factory/builder/epbuild" ]; then
  factory=",
 \"tools\": {\"factory_dir\": \"$build/factory\"}"
fi
cfg="$work/episode.config.json"
if [ -n "${KV_DEMO_CONFIG:-}" ]; then
  # The caller wrote the settings (the whole demo does: the toolkit, the voice and the engines too).
  cfg="$KV_DEMO_CONFIG"
else
  cat >"$cfg" <<JSON
{
 "workspace": "$work/episodes",
 "genre_dir": "$root/genres"$factory
}
JSON
fi

made="$("$episode" new "The Beech Wood at Dusk" --genre demo_short --config "$cfg")"
printf '%s\n' "$made"
number="$(printf '%s\n' "$made" | sed -n 's/^episode \([0-9]*\): made .*/\1/p' | head -n 1)"
ep_dir="$(printf '%s\n' "$made" | sed -n 's/^episode [0-9]*: made //p' | head -n 1)"
reply="$ep_dir/NEXT STEP - PASTE THE REPLY HERE.txt"

for stage in plan part1 part2 spans tables; do
  echo
  echo "demo: pasting the chat's reply for the $stage step into: $reply"
  cat "$here/$stage.txt" >>"$reply"
  "$episode" write "$number" --config "$cfg"
done
