#!/bin/sh
# Removes Korvane from the folder this file lies in; the films stay. In a graphical session the program's own
# window asks; otherwise this asks here.
root=$(cd "$(dirname "$0")" && pwd)
if [ -n "$DISPLAY$WAYLAND_DISPLAY" ] && [ -x "$root/program/episode" ]; then
  exec "$root/program/episode" ui --uninstall
fi
printf 'Remove Korvane from %s? Your films stay. [y/N] ' "$root"
read -r answer
case "$answer" in
  y|Y|yes|YES|Yes) ;;
  *) echo "Nothing was removed."; exit 0 ;;
esac
exec "$root/install/uninstall" launch "$root" --wait-pid $$
