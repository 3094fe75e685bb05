#!/bin/sh
# Stands in for ffmpeg in the mastering tests: hands each call to the real ffmpeg (KV_REAL_FFMPEG), then does
# what the plan (KV_FAKE_FFMPEG_PLAN, one JSON line per stage and attempt) says for this call, and logs every
# call in KV_FAKE_FFMPEG_LOG as "<stage> <attempt> <arguments>".
#   {"stage": "denoise", "attempt": 1, "then": "exit", "code": 3}
# then: exit (the real run, then exit with code), truncate (the product cut to half), segv (killed by SIGSEGV
# after the real run), hang (the real run, then a long sleep), nothing (no run, nothing written, exit with
# code), noreport / badreport / nothresh (no run; a report that is missing, not JSON, or without
# input_thresh).
PATH=/usr/bin:/bin
case " $* " in
  *" pcm_f32le "*) stage=denoise ;;
  *" pcm_s16le "*) stage=render ;;
  *) stage=measure ;;
esac
log="${KV_FAKE_FFMPEG_LOG:-/dev/null}"
done_before=$(grep -c "^$stage " "$log" 2>/dev/null)
attempt=$((${done_before:-0} + 1))
echo "$stage $attempt $*" >>"$log"
line=""
[ -n "$KV_FAKE_FFMPEG_PLAN" ] && [ -f "$KV_FAKE_FFMPEG_PLAN" ] &&
  line=$(grep "\"stage\": \"$stage\", \"attempt\": $attempt[,}]" "$KV_FAKE_FFMPEG_PLAN" | head -n 1)
then=$(printf '%s' "$line" | sed -n 's/.*"then": "\([a-z]*\)".*/\1/p')
code=$(printf '%s' "$line" | sed -n 's/.*"code": \([0-9]*\).*/\1/p')
code=${code:-0}
for last in "$@"; do :; done
real() { "$KV_REAL_FFMPEG" "$@"; }
case "$then" in
  "") exec "$KV_REAL_FFMPEG" "$@" ;;
  exit) real "$@"; exit "$code" ;;
  truncate) real "$@"; truncate -s "$(($(stat -c %s "$last") / 2))" "$last"; exit "$code" ;;
  segv) real "$@"; ulimit -c 0; kill -SEGV $$ ;;
  # (Named whole at once, so the test that waits for it never reads it half written.)
  hang) real "$@"; echo $$ >"$KV_FAKE_FFMPEG_LOG.hanging.part"; mv "$KV_FAKE_FFMPEG_LOG.hanging.part" "$KV_FAKE_FFMPEG_LOG.hanging"; exec sleep 30 ;;
  nothing) printf 'fake ffmpeg: %s attempt %s made nothing\nsize=      12kB time=00:00:01.00\r' "$stage" "$attempt" >&2 ;;
  noreport) printf 'fake ffmpeg: no report here\n' >&2 ;;
  badreport) printf '[Parsed_loudnorm_4 @ 0x1]\n{\n\t"input_i" : "-20.00",\n\toops\n}\n' >&2 ;;
  nothresh) printf '{\n\t"input_i" : "-20.00",\n\t"input_tp" : "-3.00",\n\t"input_lra" : "1.00",\n\t"target_offset" : "0.10"\n}\n' >&2 ;;
esac
exit "$code"
