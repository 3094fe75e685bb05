#!/usr/bin/env bash
# Sets up the machine, builds, and runs the main job - the demo episode - on the stand-ins, as far as the
# system is built, saying plainly where it stops.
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

# A demo folder of its own: the workspace, the settings, the narrator's clip and the toolkit folder.
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo/workspace" "$demo/toolkit" "$demo/standins"
export KV_STANDIN_REGISTRY="$demo/standins/registry"
export KV_SPEECH_LOG="$demo/standins/speech-engine.log"

# The narrator's own voice clip (the stand-in engine speaks with its own voice whatever the clip).
espeak-ng -w "$demo/narrator.wav" "This is the narrator's voice, recorded for the demo." 2>/dev/null

# The toolkit a new episode inherits. The build factory's programs and the card reader are real; the recorder,
# the downloader, the montager and the rest of the toolkit are not built yet, so each is a placeholder that
# stops with the toolkit's three-line error.
factory_program="$build/src/factory/kvfactory"
for name in stockreel montager build_kit voicetake submend splitvoice loudtune chaptermark recheck \
            releasecheck gapcloser test_cadence hushsubs preflight_montage matchgrade vram test_vram \
            montager.sh stockreel.sh chaptermark.sh make_video.sh loudtune.sh recheck.sh run_full_auto.sh \
            run_full.sh run_full_2x.sh run_full_3x.sh run_full_4x.sh; do
  case "$name" in
    build_kit|preflight_montage) ln -f "$factory_program" "$demo/toolkit/$name" ;;
    vram) cp "$build/src/toolkit/vram/vram" "$demo/toolkit/vram" ;;
    *)
      cat >"$demo/toolkit/$name" <<'SH'
#!/bin/sh
echo "ERROR: $(basename "$0") is not part of this build yet"
echo "why  : the demo's toolkit folder holds a placeholder in its place"
echo "next : the steps that need it stop here until it is built"
exit 1
SH
      chmod +x "$demo/toolkit/$name" ;;
  esac
done

json() { printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g'; }
cfg="$demo/episode.config.json"
cat >"$cfg" <<JSON
{
  "workspace": "$(json "$demo/workspace")",
  "genre_dir": "$(json "$root/genres")",
  "tools": {
    "factory_dir": "$(json "$build/factory")",
    "template_dir": "$(json "$demo/toolkit")"
  },
  "voice": {
    "reference": "$(json "$demo/narrator.wav")",
    "engine_launcher": "$(json "$build/standins/speech-engine/launch_tts.sh")"
  },
  "vision": {
    "launcher": "$(json "$build/standins/picture-judge/launch_vision.sh")"
  }
}
JSON
# The stand-in picture judge notes every question it is asked in words.
judge_reads="$demo/standins/judge-reads.jsonl"
export KV_JUDGE_LOG="$demo/standins/picture-judge.log"
export KV_JUDGE_FAULTS="$demo/standins/judge-faults.json"
printf '{"read_log": "%s"}\n' "$(json "$judge_reads")" >"$KV_JUDGE_FAULTS"
# The footage runs below get a stand-in stock key of their own; nothing else in the demo has one.
clips() {
  set +e
  PEXELS_API_KEY="demo-standin-key-0123456789abcdef" "$episode" clips 1 --config "$cfg"
  set -e
}
reads() { if [ -f "$judge_reads" ]; then wc -l <"$judge_reads" | tr -d ' '; else echo 0; fi; }

echo "demo: episode --version"
"$episode" --version
echo
echo "demo: episode --help"
"$episode" --help
echo
echo "demo: the write step - a new episode written from canned chat replies, pasted one stage at a time"
KV_DEMO_DIR="$demo/paste" KV_DEMO_CONFIG="$cfg" "$root/samples/demo/paste_demo.sh"
echo
echo "demo: episode status"
"$episode" status --config "$cfg"
echo
echo "demo: episode build 1 - the build factory installs the episode"
"$episode" build 1 --config "$cfg"
echo
echo "demo: vram in the episode folder - the card reader installed there (no graphics card on this machine)"
(cd "$demo/workspace/Episode1" && ./vram && echo "demo: vram --plan --force 2" && ./vram --plan --force 2)
echo
echo "demo: episode voice-test - the test sentence in every voice setting, on a speech engine it starts itself"
"$episode" voice-test --config "$cfg"
echo
echo "demo: episode voice 1 --dry-run - what the voice step would start and run"
"$episode" voice 1 --dry-run --config "$cfg"
echo
echo "demo: episode run 1 - every step in order, skipping what is done and fresh"
set +e
"$episode" run 1 --config "$cfg"
code=$?
set -e
echo
echo "demo: episode status"
"$episode" status --config "$cfg"
echo
echo "demo: episode clips 1 - the picture judge reads each card's passage, then the downloader (a placeholder) stops"
clips
echo "demo: the picture judge was asked $(reads) time(s) in words"
rm -f "$judge_reads"
echo
echo "demo: episode clips 1 again - the passages read before are kept"
"$episode" build 1 --config "$cfg"
clips
echo "demo: the picture judge was asked $(reads) time(s) in words"
echo
echo "demo: the write step for a finished script - episode 2's whole narration pasted once, its tables made from it"
made="$("$episode" new "The Salt Marsh at Dusk" --genre demo_short --config "$cfg")"
printf '%s\n' "$made" | head -n 1
number="$(printf '%s\n' "$made" | sed -n 's/^episode \([0-9]*\): made .*/\1/p' | head -n 1)"
ep_dir="$(printf '%s\n' "$made" | sed -n 's/^episode [0-9]*: made //p' | head -n 1)"
echo "demo: pasting samples/demo/script.txt below the header of: $ep_dir/NARRATION SCRIPT.txt"
cat "$root/samples/demo/script.txt" >>"$ep_dir/NARRATION SCRIPT.txt"
"$episode" write "$number" --config "$cfg"
echo
echo "demo: episode build $number - the build factory installs it"
"$episode" build "$number" --config "$cfg"
echo
if [ "$code" -ne 0 ]; then
  echo "demo: stopped here: the run stopped at the recorder, the first toolkit program that is not built"
  echo "demo: yet (see above); the footage, the film and its checks come after it."
fi
