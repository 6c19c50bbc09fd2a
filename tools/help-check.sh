#!/bin/sh
# help-check.sh BIN_DIR: every program of the folder answers --help with its
# usage on standard output and exit status 0, within 10 s, without a display.
set -u
dir=$1
[ -d "$dir" ] || { echo "help-check: no folder $dir" >&2; exit 1; }
out=$(mktemp "${TMPDIR:-/tmp}/lumen-help-XXXXXX")
trap 'rm -f "$out"' EXIT INT TERM
failed=0
checked=0
for program in "$dir"/*; do
  # Shared objects (the installer's plug-ins) are not programs.
  case $program in *.so) continue ;; esac
  [ -f "$program" ] && [ -x "$program" ] || continue
  checked=$((checked + 1))
  env -u DISPLAY timeout 10 "$program" --help </dev/null >"$out" 2>/dev/null
  status=$?
  name=$(basename "$program")
  if [ $status != 0 ]; then
    echo "help-check: $name --help exited with $status" >&2
    failed=1
  elif ! grep -q -i '^usage:\|^allowed options' "$out"; then
    echo "help-check: $name --help printed no usage on standard output: $(head -c 200 "$out")" >&2
    failed=1
  fi
done
[ $checked -gt 0 ] || { echo "help-check: no program in $dir" >&2; exit 1; }
echo "help-check: $checked programs"
exit $failed
