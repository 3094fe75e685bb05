#!/usr/bin/env bash
# The programs a user runs, and those the installer copies, need no library of this build: the test programs
# link the project's shared libraries, and a user's copy has none of them beside its programs.
#   check_whole_programs.sh BUILD_DIR
set -euo pipefail
build="$1"
programs=("$build/src/episode/episode" "$build/src/episode/kv_install" "$build/src/install/install"
          "$build/src/install/uninstall")
for dir in "$build/toolkit" "$build/factory"; do
  while IFS= read -r -d '' f; do
    [ "$(head -c 4 "$f" | tail -c 3)" = ELF ] && programs+=("$f")
  done < <(find "$dir" -type f -perm -u+x -print0)
done
status=0
for p in "${programs[@]}"; do
  if [ ! -x "$p" ]; then
    echo "missing: $p"
    status=1
    continue
  fi
  # Every library the loader finds for it, with where it found it: none from the build tree, none missing.
  bad="$(ldd "$p" | grep -e "not found" -e "$build/" -e "_shared\.so" || true)"
  if [ -n "$bad" ]; then
    echo "$p needs:"
    echo "$bad"
    status=1
  fi
done
echo "${#programs[@]} programs checked"
exit "$status"
