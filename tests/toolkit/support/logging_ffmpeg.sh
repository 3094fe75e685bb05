#!/bin/sh
# Stands in for ffmpeg in the dead-air tools' tests: logs every call's arguments as one line in
# KV_FAKE_FFMPEG_LOG, then hands the call to the real ffmpeg (KV_REAL_FFMPEG), except that
#   KV_FAKE_REPORT names a file printed on the error stream in place of any run (a detector report by hand),
#   KV_FAIL_SILENCEREMOVE set makes a silenceremove run fail after writing half a file.
PATH=/usr/bin:/bin
echo "$*" >>"${KV_FAKE_FFMPEG_LOG:-/dev/null}"
if [ -n "$KV_FAKE_REPORT" ]; then
  cat "$KV_FAKE_REPORT" >&2
  exit 0
fi
case " $* " in
  *silenceremove*)
    if [ -n "$KV_FAIL_SILENCEREMOVE" ]; then
      for last in "$@"; do :; done
      printf 'RIFF' >"$last"
      printf 'fake ffmpeg: %s\n' "$(printf 'x%.0s' $(seq 1 300))" >&2
      echo "Error while filtering: the filter refused" >&2
      exit 1
    fi ;;
esac
exec "$KV_REAL_FFMPEG" "$@"
