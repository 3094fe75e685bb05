#!/usr/bin/env bash
# Sets up the machine, builds, and runs the main job - the demo episode - on the stand-ins, as far as the
# system is built, saying plainly where it stops.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
build="${KV_BUILD_DIR:-$root/build}"
# Said before the build, whose own lines are only its progress.
if [ -f "$build/build.ninja" ]; then
  echo "demo: building Korvane in $build - only what changed since the last build is made again"
else
  echo "demo: building Korvane in $build: the episode program and its web interface, the toolkit programs of an"
  echo "demo: episode folder, the stand-in engines and the tests (about 1,200 build steps). A first build takes"
  echo "demo: about 20 minutes on $(nproc) processor(s) and less with more; later builds make only what changed."
fi
"$root/scripts/build.sh"
"$root/scripts/page_deps.sh"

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

# The toolkit a new episode inherits. The build factory's programs, the card reader, the recorder, its repair
# tool, the shard recorder, the recheck, the footage downloader, the footage grader, the QA gate, the mastering
# tool, the montager, the chapter timestamps, the silence map and the dead-air fixer are real; the rest of the
# toolkit is not built yet, so each is a placeholder that stops with the toolkit's three-line error.
# The toolkit programs come from the build's toolkit folder, which holds them without their debug
# information, so each episode's copies stay small.
factory_program="$build/factory/make_wrappers"
recorder_program="$build/toolkit/voicetake"
repair_program="$build/toolkit/submend"
recheck_program="$build/toolkit/recheck"
grader_program="$build/toolkit/matchgrade"
gate_program="$build/toolkit/releasecheck"
for name in stockreel montager build_kit voicetake submend splitvoice loudtune chaptermark recheck \
            releasecheck gapcloser test_cadence hushsubs preflight_montage matchgrade vram test_vram \
            montager.sh stockreel.sh chaptermark.sh make_video.sh loudtune.sh recheck.sh run_full_auto.sh \
            run_full.sh run_full_2x.sh run_full_3x.sh run_full_4x.sh; do
  case "$name" in
    build_kit|preflight_montage) ln -f "$factory_program" "$demo/toolkit/$name" ;;
    vram) cp "$build/toolkit/vram" "$demo/toolkit/vram" ;;
    splitvoice) cp "$build/toolkit/splitvoice" "$demo/toolkit/$name" ;;
    voicetake) ln -f "$recorder_program" "$demo/toolkit/$name" ;;
    recheck) ln -f "$recheck_program" "$demo/toolkit/$name" ;;
    submend) ln -f "$repair_program" "$demo/toolkit/$name" ;;
    matchgrade) ln -f "$grader_program" "$demo/toolkit/$name" ;;
    releasecheck) ln -f "$gate_program" "$demo/toolkit/$name" ;;
    loudtune|chaptermark|hushsubs|gapcloser|montager|stockreel) cp "$build/toolkit/$name" "$demo/toolkit/$name" ;;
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
# The speech engine's folder and the picture judge's each hold the server their launcher starts, as serve:
# the stand-ins here.
mkdir -p "$demo/engines/speech" "$demo/engines/vision"
ln -sf "$build/standins/speech-engine/speech-engine" "$demo/engines/speech/serve"
ln -sf "$build/standins/picture-judge/picture-judge" "$demo/engines/vision/serve"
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
    "engine_launcher": "$(json "$build/standins/speech-engine/launch_tts.sh")",
    "studio_dir": "$(json "$demo/engines/speech")"
  },
  "vision": {
    "launcher": "$(json "$build/standins/picture-judge/launch_vision.sh")",
    "model_dir": "$(json "$demo/engines/vision")"
  },
  "transcribe": {
    "exe": "$(json "$build/standins/transcriber/transcriber")"
  }
}
JSON
# The stand-in picture judge notes every question it is asked in words.
judge_reads="$demo/standins/judge-reads.jsonl"
export KV_JUDGE_LOG="$demo/standins/picture-judge.log"
export KV_JUDGE_FAULTS="$demo/standins/judge-faults.json"
printf '{"read_log": "%s"}\n' "$(json "$judge_reads")" >"$KV_JUDGE_FAULTS"
clips() {
  set +e
  "$episode" clips 1 --config "$cfg"
  set -e
}
# The clips in an episode's pool and the folders that hold them, counted from the disk.
pool_counts() {
  python3 -c '
import os, sys
n = m = 0
top = sys.argv[1]
for d in sorted(os.listdir(top)) if os.path.isdir(top) else []:
    p = os.path.join(top, d)
    if os.path.isdir(p):
        k = sum(1 for f in os.listdir(p) if f.lower().endswith(".mp4"))
        n += k
        m += k > 0
print(n, m)' "$1/clips"
}
reads() { if [ -f "$judge_reads" ]; then wc -l <"$judge_reads" | tr -d ' '; else echo 0; fi; }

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
"$episode" build 1 --config "$cfg" | tee "$demo/build-1.txt"
# The tables reply pasted the planner's own footage rules for this script, so the build finds them fresh and
# remakes nothing.
rules_fresh() {
  if grep -q '^    footage rules: ' "$demo/build-$1.txt"; then
    echo "demo: FAILED: episode build $1 remade the footage rules; they should have been fresh" >&2
    exit 1
  fi
  if [ ! -f "$2/plan/footage_rules.json" ]; then
    echo "demo: FAILED: $2/plan holds no footage_rules.json" >&2
    exit 1
  fi
}
rules_fresh 1 "$demo/workspace/Episode1"
echo "demo: episode 1's plan holds footage_rules.json, the planner's rules for its script (the canned tables"
echo "demo: reply carries them), and the build found them fresh: it printed no footage-rules line"
echo
echo "demo: vram in the episode folder - the card reader installed there (no graphics card on this machine)"
(cd "$demo/workspace/Episode1" && ./vram && echo "demo: vram --plan --force 2" && ./vram --plan --force 2)
echo
echo "demo: episode voice-test - the test sentence in every voice setting, on a speech engine it starts itself"
"$episode" voice-test --config "$cfg"
echo
# Two speech engines record the narration side by side, one shard recorder each, whatever the card says.
export EPISODE_ENGINES=2
echo "demo: episode voice 1 --dry-run - what the voice step would start and run (EPISODE_ENGINES=2)"
"$episode" voice 1 --dry-run --config "$cfg"
echo
# The stand-in stock library, detached on a free port, until the demo ends whichever way it ends. Its clips stay
# in its cache for the next demo run.
stock_url_file="$demo/standins/stock.url"
stock_pid=""
stock_stop() {
  if [ -s "$stock_url_file" ]; then
    curl -fs --cacert "$EPISODE_CA_FILE" -X POST -d "" "$(cat "$stock_url_file")/shutdown" >/dev/null 2>&1 || true
  fi
  if [ -n "$stock_pid" ]; then
    for _ in $(seq 1 50); do kill -0 "$stock_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$stock_pid" 2>/dev/null || true
  fi
  rm -f "$stock_url_file"
}
export EPISODE_CA_FILE="${KV_STOCK_CACHE:-$HOME/.cache/korvane-standins/stock}/tls/ca.pem"
trap stock_stop EXIT
setsid "$build/standins/stock-library/stock-library" --port 0 --ready "$stock_url_file" \
  </dev/null >"$demo/standins/stock-library.log" 2>&1 &
stock_pid=$!
for _ in $(seq 1 200); do
  [ -s "$stock_url_file" ] && break
  sleep 0.05
done
if [ ! -s "$stock_url_file" ]; then
  echo "demo: FAILED: the stand-in stock library did not start (see $demo/standins/stock-library.log)" >&2
  exit 1
fi
stock_url="$(cat "$stock_url_file")"
export KV_STOCK_PEXELS_URL="$stock_url" KV_STOCK_PIXABAY_URL="$stock_url" KV_STOCK_COMMONS_URL="$stock_url"
# Stand-in stock keys for the rest of the demo (any key that is not empty opens the stand-in library).
export PEXELS_API_KEY="demo-standin-key-0123456789abcdef" PIXABAY_API_KEY="demo-standin-pixabay-0123456789abcdef"
stock_entries="$(curl -fs --cacert "$EPISODE_CA_FILE" "$stock_url/health" | sed -n 's/.*"entries": *\([0-9]*\).*/\1/p')"
echo "demo: the stand-in stock library answers at $stock_url ($stock_entries catalogue entries); the downloader"\
" reaches it through KV_STOCK_PEXELS_URL, KV_STOCK_PIXABAY_URL and KV_STOCK_COMMONS_URL"
echo
echo "demo: episode run 1 - every step in order, skipping what is done and fresh; two stand-in engines record"
echo "demo: the two halves of the narration before the recorder checks them"
set +e
"$episode" run 1 --config "$cfg"
code=$?
set -e
echo
episode1="$demo/workspace/Episode1"
read -r pool_n pool_m <<EOF2
$(pool_counts "$episode1")
EOF2
pool_state="$(python3 -c '
import json, os, sys
c = sys.argv[1]
try:
    done = json.load(open(os.path.join(c, "_progress.json"))).get("done") is True
except (OSError, ValueError):
    done = False
kept = [n for n in ("_ladder_report.json", "_CREDITS.txt", "_captions.json") if os.path.isfile(os.path.join(c, n))]
print("clips/_progress.json is " + ("done" if done else "NOT done") + "; " +
      ("the ladder report, the credits and the captions are on disk" if len(kept) == 3
       else "on disk of the ladder report, the credits and the captions: " + (", ".join(kept) or "none")))
' "$episode1/clips")"
echo "demo: the pool of episode 1: $pool_n clip(s) in $pool_m folder(s); $pool_state"
echo
# The render masters the narration first; where the run stopped before the render, the mastering tool is run
# by hand in the episode folder, as a person may.
master1="$episode1/output/episode_final_master.wav"
if [ -f "$episode1/output/episode_final.wav" ]; then
  if [ ! -f "$master1" ]; then
    echo "demo: loudtune in episode 1's folder - the run stopped before the render, so its narration is mastered by hand"
    (cd "$episode1" && ./loudtune)
  fi
  if [ -f "$master1" ]; then
    rate=$(ffprobe -v error -show_entries stream=sample_rate -of default=nw=1:nk=1 "$master1")
    channels=$(ffprobe -v error -show_entries stream=channels -of default=nw=1:nk=1 "$master1")
    seconds=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$master1")
    loudness=$(ffmpeg -hide_banner -nostats -i "$master1" -af ebur128 -f null - 2>&1 |
      awk '$1 == "I:" { i = $2 } END { print i }')
    printf 'demo: the master of episode 1: %s Hz, %s channels, %.1f s, integrated loudness %s LUFS (ffmpeg'"'"'s ebur128)\n' \
      "$rate" "$channels" "$seconds" "$loudness"
    echo
    echo "demo: hushsubs in episode 1's folder - the silence map of the mastered narration"
    (cd "$episode1" && ./hushsubs)
    echo
    echo "demo: gapcloser --dry-run in episode 1's folder - dead air inside the chunk takes"
    (cd "$episode1" && ./gapcloser --dry-run)
  fi
  echo
  echo "demo: chaptermark in episode 1's folder - the chapter times from its recorded chunks, filled into its upload kit"
  (cd "$episode1" && ./chaptermark)
  times1="$episode1/chapters_timestamps.txt"
  count=$(grep -c . "$times1" || true)
  first=$(head -n 1 "$times1" | cut -d' ' -f1)
  tokens=$(python3 -c '
import glob, sys, zipfile
print(sum(zipfile.ZipFile(k).read("word/document.xml").decode().count("@@TS")
          for k in glob.glob(sys.argv[1] + "/*_YouTube_Kit.docx")))' "$episode1")
  if [ "$tokens" -eq 0 ]; then tokens_text="holds no @@TS token"; else tokens_text="still holds $tokens @@TS token(s)"; fi
  echo "demo: episode 1's chapters_timestamps.txt holds $count chapter(s), the first at $first; its kit document $tokens_text"
  # The montager's products, once the run got as far as the render (it needs the footage first).
  shots1="$episode1/output/episode_shots.json"
  if [ -f "$shots1" ]; then
    read -r nshots ncards <<EOF2
$(python3 -c '
import json, sys
s = json.load(open(sys.argv[1]))["shots"]
print(len(s), len({r["folder"] for r in s}))' "$shots1")
EOF2
    echo "demo: episode 1's shot list: $nshots shot(s) over $ncards card(s) and zone(s) in output/episode_shots.json;" \
      "its footage report begins:"
    head -n 1 "$episode1/output/footage_report.txt"
  fi
  film1="$episode1/output/episode_video.mkv"
  if [ -f "$film1" ]; then
    film_s=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$film1")
    master_s=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$master1")
    video=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,r_frame_rate \
      -of csv=p=0 "$film1")
    audio=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$film1")
    IFS=, read -r vcodec vw vh vrate <<EOF2
$video
EOF2
    printf 'demo: episode 1'"'"'s film: %.1f s (its master %.1f s), video %s %sx%s at %s fps, audio %s (ffprobe)\n' \
      "$film_s" "$master_s" "$vcodec" "$vw" "$vh" "${vrate%/1}" "$audio"
  fi
fi
echo
echo "demo: episode status"
"$episode" status --config "$cfg"
echo
rm -f "$judge_reads"
echo "demo: episode clips 1 again - the downloader resumes from what lies on disk"
# The clips step's reading of the passages rewrote the plan's searches, so the episode is built again first.
"$episode" build 1 --config "$cfg" >/dev/null
touch "$demo/clips-again.mark"
clips
added=$(find "$episode1/clips" -mindepth 2 -maxdepth 2 -iname '*.mp4' -newer "$demo/clips-again.mark" | wc -l)
read -r again_n again_m <<EOF2
$(pool_counts "$episode1")
EOF2
echo "demo: the second run added $added clip(s); the pool holds $again_n clip(s) in $again_m folder(s);" \
  "the picture judge was asked $(reads) time(s) in words"
echo
echo "demo: matchgrade in the episode folder - the footage grader's first line over the shot list"
(cd "$demo/workspace/Episode1" && ./matchgrade)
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
# After the master: chunk 7 recorded again by the shard recorder on a fresh engine, then heard again by
# recheck, which picks only the takes newer than the master. The fresh engine gets no fault plan: each engine
# counts its once-only faults itself, so it would repeat them.
ep_dir="$(dirname "$(find "$demo/workspace" -name recheck -type f -print -quit)")"
if [ -f "$ep_dir/output/episode_final.wav" ] && [ -x "$build/src/toolkit/splitvoice/splitvoice" ]; then
  echo
  echo "demo: chunk 7 recorded again after the master with splitvoice, then heard again with recheck"
  env -u KV_SPEECH_FAULTS "$build/standins/speech-engine/launch_tts.sh" 7860
  for _ in $(seq 1 100); do
    curl -fs http://127.0.0.1:7860/health >/dev/null && break
    sleep 0.2
  done
  rm -f "$ep_dir/output/07.wav" "$ep_dir/output/07.wav.txt"
  set +e
  env -u KV_SPEECH_FAULTS "$ep_dir/splitvoice" --port 7860 --start 7 --end 7
  shard=$?
  set -e
  curl -fs -X POST -d '' http://127.0.0.1:7860/shutdown >/dev/null || true
  for _ in $(seq 1 50); do
    curl -fs http://127.0.0.1:7860/health >/dev/null || break
    sleep 0.2
  done
  [ "$shard" -eq 0 ] || { echo "demo: the shard recorder failed (status $shard)"; exit 1; }
  # recheck ends with 2 when a chunk still needs a redo.
  set +e
  "$ep_dir/recheck"
  rechecked=$?
  set -e
  [ "$rechecked" -le 2 ] || { echo "demo: recheck failed (status $rechecked)"; exit 1; }
  echo
  echo "demo: episode verify 1 - chunk 7 is newer than the master, so the recorder joins the master again"
  "$episode" verify 1 --config "$cfg"
  echo
  echo "demo: episode status 1"
  "$episode" status 1 --config "$cfg" | tee "$demo/status-1.txt"
  if ! grep -q '^  verify done ' "$demo/status-1.txt"; then
    echo "demo: FAILED: verify is not done again after episode verify 1" >&2
    exit 1
  fi
elif [ -f "$ep_dir/output/episode_final.wav" ]; then
  echo
  echo "demo: recheck after the master is shown once the shard recorder is built (it records chunk 7 again)"
fi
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
"$episode" build "$number" --config "$cfg" | tee "$demo/build-$number.txt"
rules_fresh "$number" "$ep_dir"
echo "demo: episode $number's plan holds the footage rules the planner made from its pasted script, and its"
echo "demo: build printed no footage-rules line either"
echo
# Episode 2's footage on the seeing route: the stand-in judge acts as the larger judge, which answers /look, so
# the downloader shows it each batch's candidates side by side, then every sentence its nearest pool clips.
echo "demo: episode clips $number - the larger picture judge (it answers /look) picks episode $number's footage by"\
" seeing the candidates side by side"
# The judge reads its plan again at every request, so a judge still running from an earlier step turns larger
# too; the plan is put back after the two runs.
judge_requests="$demo/standins/judge-requests.jsonl"
cp "$KV_JUDGE_FAULTS" "$demo/standins/judge-faults-words.json"
printf '{"llama": true, "read_log": "%s", "request_log": "%s"}\n' "$(json "$judge_reads")" \
  "$(json "$judge_requests")" >"$KV_JUDGE_FAULTS"
seeing_clips() {
  set +e
  "$episode" clips "$number" --config "$cfg" >"$1" 2>&1
  set -e
  cat "$1"
}
seeing_clips "$demo/clips-$number.txt"
python3 - "$ep_dir" "$demo/clips-$number.txt" "$judge_requests" "$number" <<'PY'
import json, os, re, sys
ep, log_file, requests, number = sys.argv[1:5]
log = open(log_file, encoding="utf-8", errors="replace").read()
def fail(why):
    print("demo: FAILED: episode clips on the seeing route: " + why, file=sys.stderr)
    sys.exit(1)
looks = []
if os.path.isfile(requests):
    for line in open(requests, encoding="utf-8"):
        try:
            r = json.loads(line)
        except ValueError:
            continue
        if r.get("route") == "/look":
            looks.append(r)
pick_grammar = 'root ::= [0-9] [0-9]? (", " [0-9] [0-9]?)*'
picking = [r for r in looks if r.get("grammar") == pick_grammar and r.get("max_new") == 24]
if not picking:
    fail("the judge's request log holds no look sent with the pick grammar and max_new 24")
clips = os.path.join(ep, "clips")
try:
    rows = json.load(open(os.path.join(clips, "_used_sources.json"), encoding="utf-8"))["files"]
except (OSError, ValueError, KeyError):
    fail("episode %s's registry cannot be read" % number)
seen = [k for k, r in rows.items() if len(r) > 11 and r[9] == 2 and r[10] == "seen" and r[11] == "yes"]
if not seen:
    fail("no registry row of episode %s carries tier 2, why \"seen\" and belongs \"yes\"" % number)
route = re.search(r"  the seeing route: (\d+) candidate\(s\) looked at - thumbnails ", log)
asked = re.search(r"  the picks: (\d+) sentence\(s\), each shown its nearest 8 clip\(s\) as pictures - (\d+) asked"
                  r" now, the rest as last time", log)
shot = re.search(r"  the picks: (\d+) of (\d+) sentence\(s\) have shots the 9B picked by seeing", log)
if not route or not asked or not shot:
    fail("the run printed no seeing-route line or no picks lines")
try:
    picks = json.load(open(os.path.join(clips, "_picks.json"), encoding="utf-8"))
except (OSError, ValueError):
    fail("clips/_picks.json cannot be read")
sentences = picks.get("sentences") or {}
paths = [p for ps in sentences.values() for p in ps]
if picks.get("version") != 3 or picks.get("question") != 8 or not sentences:
    fail("clips/_picks.json is not version 3, question 8, or has no sentences")
if any(p not in rows or not os.path.isfile(os.path.join(clips, *p.split("/"))) for p in paths):
    fail("clips/_picks.json names a clip that is not a registry clip on disk")
frames = [f for f in os.listdir(os.path.join(clips, "_seen"))] if os.path.isdir(os.path.join(clips, "_seen")) else []
if not frames:
    fail("clips/_seen holds no frame")
print("demo: the judge was shown %d look(s) with the pick grammar; %d of episode %s's %d clip(s) were kept as"
      " seen (tier 2, belongs yes); %s candidate(s) looked at" % (len(picking), len(seen), number, len(rows),
                                                                route.group(1)))
print("demo: clips/_picks.json: version 3, question 8, %d sentence(s), %s of them with shots, %d pick(s), all"
      " registry clips on disk; clips/_seen holds %d frame(s)" % (len(sentences), shot.group(1), len(paths),
                                                                 len(frames)))
open(os.path.join(os.path.dirname(requests), "picks-asked-1"), "w").write(asked.group(2))
PY
echo
# The sentences a run's first picks line asked the judge about ("" when it printed none).
picks_asked() {
  sed -n 's/.*  the picks: [0-9]* sentence(s), each shown its nearest 8 clip(s) as pictures - \([0-9]*\) asked now.*/\1/p' \
    "$1" | head -n 1
}
first_asked="$(cat "$demo/standins/picks-asked-1")"
read -r seen_n _ <<EOF2
$(pool_counts "$ep_dir")
EOF2
echo "demo: episode clips $number again - the folder targets now count the sentences the picks gave shots, so the"\
" pool may grow; only the sentences whose nearest clips changed are asked again"
# The clips step's reading of the passages rewrote the plan's searches, so the episode is built again first.
"$episode" build "$number" --config "$cfg" >/dev/null
seeing_clips "$demo/clips-$number-again.txt"
read -r again_seen_n _ <<EOF2
$(pool_counts "$ep_dir")
EOF2
echo "demo: the second run's picks asked $(picks_asked "$demo/clips-$number-again.txt") sentence(s) (the first"\
" run's: $first_asked); the pool went from $seen_n to $again_seen_n clip(s)"
echo
echo "demo: episode clips $number once more - an unchanged pool keeps its picks without asking the judge again"
"$episode" build "$number" --config "$cfg" >/dev/null
seeing_clips "$demo/clips-$number-third.txt"
third_asked="$(picks_asked "$demo/clips-$number-third.txt")"
if [ -z "$third_asked" ] || [ "$third_asked" -ge "$first_asked" ]; then
  echo "demo: FAILED: the third run's picks asked ${third_asked:-no} sentence(s), the first run's $first_asked" >&2
  exit 1
fi
echo "demo: the third run's picks asked $third_asked sentence(s) again (the first run's: $first_asked)"
cp "$demo/standins/judge-faults-words.json" "$KV_JUDGE_FAULTS"
echo
echo "demo: episode doctor - what this machine has for making films, in the order to fix it"
set +e
PEXELS_API_KEY="demo-standin-key-0123456789abcdef" "$episode" doctor --config "$cfg"
doctor=$?
set -e
echo "demo: episode doctor ended with status $doctor (0: ready, 1: something to fix)"
echo
echo "demo: kv_install --check - our installer's look at this machine, against a settings copy of the demo's own"
mkdir -p "$demo/installer"
installer_cfg="$demo/installer/settings.json"
{ printf '{\n  "credentials_file": "%s",\n' "$(json "$demo/installer/credentials.json")"; tail -n +2 "$cfg"; } \
  >"$installer_cfg"
set +e
EPISODE_CONFIG="$installer_cfg" "$build/src/episode/kv_install" --check --non-interactive --install-root "$demo" \
  --output-root "$demo/workspace"
set -e
echo "demo: kv_install --set-key pexels - the stand-in library's key read from standard input, checked, stored"
printf '%s\n' "demo-standin-key-0123456789abcdef" |
  EPISODE_CONFIG="$installer_cfg" "$build/src/episode/kv_install" --set-key pexels
echo
echo "demo: episode ui --no-browser - the interface's Setup screen asked what this machine lacks"
mkdir -p "$demo/ui-log"
LOCALAPPDATA="$demo/ui-log" "$episode" ui --no-browser --port 18733 --config "$cfg" </dev/null >/dev/null 2>&1 &
ui_pid=$!
ui_url=""
for _ in $(seq 1 100); do
  ui_url="$(sed -n 's|.*page at \(http://127.0.0.1:[0-9]*\)/.*|\1|p' "$demo/ui-log/Korvane/ui.log" 2>/dev/null | tail -n 1 || true)"
  [ -n "$ui_url" ] && break
  sleep 0.1
done
setup_line=""
for _ in $(seq 1 120); do
  [ -n "$ui_url" ] || break
  setup_line="$(curl -fs "$ui_url/api/setup" | python3 -c '
import json, sys
a = json.load(sys.stdin)
if a.get("checking") or not a.get("setup"):
    sys.exit(0)
s = a["setup"]
todo = ", ".join("%s (%s)" % (t["label"], t["short"]) for t in s["todo"])
print("demo: the setup screen lists %d checks, %d to fix: %s" % (len(s["checks"]), len(s["todo"]), todo))
' || true)"
  [ -n "$setup_line" ] && break
  sleep 0.5
done
# The Setup card's install check through the interface, as the page asks it, followed to its end.
install_line=""
if [ -n "$ui_url" ]; then
  install_job="$(curl -fs -X POST -H 'X-KV-Page: 1' -H 'Content-Type: application/json' -d '{"check": true}' \
    "$ui_url/api/setup/install" | python3 -c 'import json, sys; print(json.load(sys.stdin)["job"])' || true)"
  for _ in $(seq 1 300); do
    [ -n "$install_job" ] || break
    install_line="$(curl -fs "$ui_url/api/job?id=$install_job" | python3 -c '
import json, sys
j = json.load(sys.stdin)
if j["state"] != "running":
    print("demo: the install check ran as a job: %s - %s" % (j["state"], j.get("last_line", "")))
' || true)"
    [ -n "$install_line" ] && break
    sleep 0.2
  done
fi
if [ -z "$install_line" ]; then
  echo "demo: FAILED: the install check did not run to its end through the interface" >&2
  exit 1
fi
kill -INT "$ui_pid" 2>/dev/null || true
wait "$ui_pid" 2>/dev/null || true
echo "${setup_line:-demo: the setup screen did not answer (see $demo/ui-log/Korvane/ui.log)}"
echo "$install_line"
echo
# After episode 1's film was made the demo fetched its clips again and recorded its chunk 7 again: its film is
# made again from them, so the finished film and the closing status speak of the same episode.
film_line="demo: the last run of episode 1 made no finished film (see above)"
if [ "$code" -eq 0 ]; then
  echo "demo: episode run 1 again - after its film was made the demo fetched episode 1's clips again and recorded"
  echo "demo: its chunk 7 again, which leaves its render to do again; the run makes the film again from them"
  set +e
  "$episode" run 1 --config "$cfg" | tee "$demo/run-1-again.txt"
  code=${PIPESTATUS[0]}
  set -e
  finished1="$(sed -n 's/^  finished folder: \(.*\) (film: .*)$/\1/p' "$demo/run-1-again.txt" | tail -n 1)"
  film_file=""
  [ -n "$finished1" ] && film_file="$(find "$finished1" -maxdepth 1 -type f \( -name '*.mkv' -o -name '*.mp4' \) -print -quit)"
  if [ -n "$film_file" ]; then
    film_line="$(printf 'demo: episode 1'"'"'s finished film: %s (%.1f s)' "$film_file" \
      "$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$film_file")")"
  fi
fi
echo
echo "demo: episode status"
"$episode" status --config "$cfg" | tee "$demo/status-end.txt"
if grep -q 'stale' "$demo/status-end.txt"; then
  echo "demo: FAILED: the closing status holds a stale step" >&2
  exit 1
fi
echo
# The interface, served without a window; a trap ends it on every way out.
ui_pid=""
ui_stop() {
  if [ -n "$ui_pid" ]; then
    kill -INT "$ui_pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$ui_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$ui_pid" 2>/dev/null || true
    ui_pid=""
  fi
}
trap 'ui_stop; stock_stop' EXIT
ui_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$demo/ui-home"
LOCALAPPDATA="$demo/ui-home" "$episode" ui --no-browser --port "$ui_port" --config "$cfg" </dev/null \
  >"$demo/ui-home/ui.out" 2>&1 &
ui_pid=$!
for _ in $(seq 1 100); do
  curl -fs "http://127.0.0.1:$ui_port/" >/dev/null 2>&1 && break
  sleep 0.1
done
if ! curl -fs "http://127.0.0.1:$ui_port/" >/dev/null 2>&1; then
  echo "demo: FAILED: episode ui never answered on port $ui_port" >&2
  exit 1
fi
echo "demo: the interface answers at http://127.0.0.1:$ui_port/ (episode ui --no-browser)"
# One interface per copy: a second start on the same port finds the first page and opens nothing.
second_code=0
LOCALAPPDATA="$demo/ui-home" BROWSER=true timeout 10 "$episode" ui --port "$ui_port" --config "$cfg" \
  </dev/null >"$demo/ui-home/ui-second.out" 2>&1 || second_code=$?
second_line=$(tail -n 1 "$demo/ui-home/Korvane/ui.log" | cut -c 22-)
if [ "$second_code" -ne 0 ] ||
   [ "$second_line" != "Korvane is already open on port $ui_port - this second copy opened nothing" ]; then
  echo "demo: FAILED: a second episode ui on port $ui_port ended with $second_code: $second_line" >&2
  exit 1
fi
echo "demo: a second episode ui on port $ui_port opened nothing: $second_line"
# The page's own view of episode 1, in Debian's chromium through the page tests' driver.
if command -v node >/dev/null 2>&1 && [ -x /usr/bin/chromium ] && [ -d "$root/tests/ui/node_modules/puppeteer-core" ]; then
  KV_BINARY_DIR="$build" node "$root/tests/ui/demo_episode.js" "http://127.0.0.1:$ui_port/" "$demo/ui-episode-1.png"
else
  echo "demo: the page is not shown: it needs node, chromium and puppeteer-core (npm ci in tests/ui)"
fi
# The episode and job routes as the page calls them (its header on every call): the library, an episode made
# from a pasted script, its build followed to the end.
ui_api() { curl -fsS -H 'X-KV-Page: 1' -H 'Content-Type: application/json' "$@"; }
ui_get() { ui_api "http://127.0.0.1:$ui_port/api/$1"; }
ui_post() { ui_api --data-binary @- "http://127.0.0.1:$ui_port/api/$1"; }
pasted() { python3 -c 'import json, sys; print(json.dumps({"text": sys.stdin.read()}))'; }
ui_get state | python3 -c 'import json, sys; print("demo: the interface lists %d episodes" % len(json.load(sys.stdin)["episodes"]))'
# Episode 2 holds the demo script word for word, so pasting it again opens that episode and makes none.
pasted <"$root/samples/demo/script.txt" | ui_post episodes/new | python3 -c '
import json, sys
a = json.load(sys.stdin)
if not a.get("existing"):
    sys.exit("demo: FAILED: the interface made a second episode of a script it already holds")
print("demo: the interface found that script already in episode %d and opened it, making none" % a["number"])'
# The same script under a title of its own is a new one.
made3="$(sed '2s/^The Salt Marsh at Dusk\.$/The Salt Marsh at Dusk, Once More./' "$root/samples/demo/script.txt" |
  pasted | ui_post episodes/new)"
printf '%s' "$made3" | python3 -c '
import json, sys
a = json.load(sys.stdin)
plan = a.get("plan") or {}
print("demo: the interface made episode %d from a pasted script: %d chunks, plan %s (%s)" % (a["number"],
      a["narration"]["chunks"], "saved" if plan.get("saved") else "NOT saved", plan.get("source", "")))'
number3="$(printf '%s' "$made3" | python3 -c 'import json, sys; print(json.load(sys.stdin)["number"])')"
job3="$(printf '{"step": "build"}' | ui_post "episode/$number3/run" | python3 -c 'import json, sys; print(json.load(sys.stdin)["job"])')"
job3_state=running
for _ in $(seq 1 600); do
  job3_state="$(ui_get "job?id=$job3" | python3 -c 'import json, sys; print(json.load(sys.stdin)["state"])')"
  [ "$job3_state" != running ] && break
  sleep 0.2
done
echo "demo: the interface ran build of episode $number3 as job $job3: $job3_state"
if [ "$job3_state" != done ] || [ -n "$(ui_get state | python3 -c 'import json, sys; print(json.load(sys.stdin)["active_job"])')" ]; then
  echo "demo: FAILED: the build of episode $number3 did not end done, or a job is still running" >&2
  exit 1
fi
kill -INT "$ui_pid"
wait "$ui_pid" || true
ui_pid=""
echo "demo: the interface closed on Ctrl+C"
echo "demo: episode 1: two shard recorders recorded the two halves of the narration, then the recorder"
echo "demo: checked, repaired and joined it (it cut the doubled sentence out of chunk 1, keeping the uncut"
echo "demo: take in output/_pre_submend/, and recorded chunk 4 again for its nonsense); the downloader filled"
echo "demo: its clips folders from the stand-in stock library, judged by the stand-in picture judge."
# The last lines: the finished film episode 1's last run made, and what the closing status says of its render.
render1="$(awk '/^Episode 1 /{e=1; next} /^Episode /{e=0} e && $1 == "render" {sub(/^ *render +/, ""); print; exit}' \
  "$demo/status-end.txt")"
if [ "$code" -ne 0 ]; then
  echo "demo: episode run 1 stopped with status $code before its end (see above); the closing status of its render: $render1"
else
  echo "$film_line"
  echo "demo: episode run 1 ran every step to its end; the closing status of its render: $render1"
  if [ "${render1#done}" = "$render1" ]; then
    echo "demo: FAILED: the closing status does not call episode 1's render done" >&2
    exit 1
  fi
fi
