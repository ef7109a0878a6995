#!/usr/bin/env bash
# Compares the factory presets two builds wrote: the same files, byte for byte.
#
#   compare-presets.sh FOLDER REFERENCE_FOLDER
set -uo pipefail
shopt -s nullglob

reference=("$2"/*.vstpreset)
((${#reference[@]} > 0)) || { echo "no presets in $2"; exit 1; }
others=("$1"/*.vstpreset)
status=0
((${#others[@]} == ${#reference[@]})) || { echo "${#others[@]} presets in $1, ${#reference[@]} in $2"; status=1; }
for file in "${reference[@]}"; do
  cmp "$file" "$1/$(basename "$file")" || status=1
done
((status == 0)) && echo "${#reference[@]} presets equal"
exit $status
