#!/usr/bin/env bash
# Runs a Lua script in Debian's headless Ardour (ardour7-lua) against the built plug-ins, the way a
# user's Ardour finds them, but in a HOME of its own, so runs never share Ardour's caches and settings
# or disturb each other; the audio backend is Ardour's dummy one, chosen by the script.
#
#   run-ardour-lua.sh [--session FIXTURE] SCRIPT LV2_FOLDER [STEP...]
#
# Other variables the script reads (RENDERER, ...) pass through from the environment.
#
# LV2_FOLDER holds the built Cinderpeak.lv2; Debian's own LV2 folder comes after it, as in a default
# LV2 path, for lv2core's plug-in classes. With steps, the script runs once for each, each in a fresh
# Ardour process with STEP set, all on one session folder (SESSION_FOLDER); --session starts that
# folder as a copy of a saved session. The script prints RESULT lines that the test judges; Ardour's
# exit status is not judged (Ardour 7.3 sometimes crashes in its own teardown).
set -uo pipefail

fixture=
if [[ ${1:-} == --session ]]; then
  fixture=$2
  shift 2
fi
script=$1
lv2_folder=$2
shift 2
steps=("$@")
[[ ${#steps[@]} -gt 0 ]] || steps=(only)

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
[[ -z $fixture ]] || cp -r "$fixture" "$home/session"

cd "$home"
for step in "${steps[@]}"; do
  HOME="$home" LV2_PATH="$lv2_folder:/usr/lib/lv2" SESSION_FOLDER="$home/session" STEP="$step" \
    timeout 120 ardour7-lua "$script" 2>&1
done
exit 0
