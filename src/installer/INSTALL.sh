#!/bin/sh
# Sets up Korvane in the folder this file lies in: runs its installer (options such as --non-interactive and
# --output-root DIR are passed on), then names the command that starts it.
root=$(cd "$(dirname "$0")" && pwd)
"$root/install/install" --root "$root" "$@"
status=$?
if [ "$status" -ne 0 ]; then
  exit "$status"
fi
echo "Korvane is set up. Start it with: $root/program/episode ui"
