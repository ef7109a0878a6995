#!/usr/bin/env bash
# Runs a Lua script twice in Debian's headless Ardour (ardour7-lua), phase "create" and then phase
# "reload" in a fresh process, against the built VST3 installed the way a user installs one, in
# ~/.vst3 of a HOME of the run's own (both phases share it and the session folder in it).
#
#   run-ardour-vst3.sh SCRIPT VST3_BUNDLE EXPECTATIONS_PRINTER VST3_SCANNER
#
# Headless Ardour reads its VST3 plug-ins from its cache only, never scanning a bundle itself:
# VST3_SCANNER (Ardour's ardour-vst3-scanner, which lives among Ardour's own libraries) writes the
# bundle's cache entry first. EXPECTATIONS_PRINTER prints what the script checks against.
# The script prints RESULT lines that the test judges; Ardour's exit status is not judged (Ardour 7.3
# sometimes crashes in its own teardown).
set -uo pipefail

script=$(realpath "$1")
bundle=$(realpath "$2")
printer=$(realpath "$3")
scanner=$(realpath "$4")

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

mkdir -p "$home/.vst3"
installed="$home/.vst3/$(basename "$bundle")"
ln -s "$bundle" "$installed"
"$printer" >"$home/host-expectations.lua"

cd "$home"
HOME="$home" LD_LIBRARY_PATH="$(dirname "$scanner")" timeout 60 "$scanner" -f "$installed" 2>&1
for phase in create reload; do
  HOME="$home" SESSION_FOLDER="$home/session" HOST_EXPECTATIONS="$home/host-expectations.lua" \
    timeout 60 ardour7-lua "$script" "$phase" 2>&1
done
exit 0
