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

# The toolkit a new episode inherits. The build factory's programs, the recorder and its repair tool are
# real; the downloader, the montager and the rest of the toolkit are not built yet, so each is a placeholder
# that stops with the toolkit's three-line error.
factory_program="$build/src/factory/kvfactory"
recorder_program="$build/src/toolkit/voicetake/main/voicetake"
repair_program="$build/src/toolkit/submend/main/submend"
for name in stockreel montager build_kit voicetake submend splitvoice loudtune chaptermark recheck \
            releasecheck gapcloser test_cadence hushsubs preflight_montage matchgrade vram test_vram \
            montager.sh stockreel.sh chaptermark.sh make_video.sh loudtune.sh recheck.sh run_full_auto.sh \
            run_full.sh run_full_2x.sh run_full_3x.sh run_full_4x.sh; do
  case "$name" in
    build_kit|preflight_montage) ln -f "$factory_program" "$demo/toolkit/$name" ;;
    voicetake) ln -f "$recorder_program" "$demo/toolkit/$name" ;;
    submend) ln -f "$repair_program" "$demo/toolkit/$name" ;;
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
  "transcribe": {
    "exe": "$(json "$build/standins/transcriber/transcriber")"
  }
}
JSON

# The stand-in engine's first take of chunk 1 says its last sentence twice, and its first take of chunk 4 has
# nonsense in it: the recorder hears both, cuts the repeat out of chunk 1 (the repeat is heard as a cue of its
# own, with silence on both sides) and records chunk 4 again.
export KV_SPEECH_FAULTS="$demo/standins/speech-faults.json"
cat >"$KV_SPEECH_FAULTS" <<'JSON'
{"takes": [
  {"file": "01.wav", "times": 1, "fault": "double", "phrase": "The evening has begun."},
  {"file": "04.wav", "times": 1, "fault": "gibberish", "count": 5}
]}
JSON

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
episode_dir="$demo/workspace/Episode1"
if [ -x "$episode_dir/submend" ]; then
  echo "demo: submend in the episode folder - the repair tool's report on the recorded chunks (its summary)"
  set +e
  (cd "$episode_dir" && ./submend) >"$demo/submend.txt" 2>&1
  set -e
  sed -n '/^---/,$p' "$demo/submend.txt"
  echo "demo: output/_pre_submend/ (the uncut take and the record of the cut): $(ls "$episode_dir/output/_pre_submend/" 2>/dev/null | tr '\n' ' ')"
  echo
fi
if [ "$code" -ne 0 ]; then
  echo "demo: stopped here: the narration is recorded, checked, repaired and joined (the recorder cut the"
  echo "demo: doubled sentence out of chunk 1, keeping the uncut take in output/_pre_submend/, and recorded"
  echo "demo: chunk 4 again for its nonsense); the run stopped at the footage, whose downloader is not built"
  echo "demo: yet (see above); the film and its checks come after it."
fi
