#!/usr/bin/env bash
# Runs a Lua script in Debian's headless Ardour (ardour7-lua) against the built plug-ins, the way a
# user's Ardour finds them, but in a HOME of its own, so runs never share Ardour's caches and settings
# or disturb each other; the audio backend is Ardour's dummy one, chosen by the script.
#
#   run-ardour-lua.sh SCRIPT LV2_FOLDER
#
# LV2_FOLDER holds the built Cinderpeak.lv2; Debian's own LV2 folder comes after it, as in a default
# LV2 path, for lv2core's plug-in classes. The script prints RESULT lines that the test judges; Ardour's
# exit status is not judged (Ardour 7.3 sometimes crashes in its own teardown).
set -uo pipefail

script=$1
lv2_folder=$2

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

cd "$home"
HOME="$home" LV2_PATH="$lv2_folder:/usr/lib/lv2" SESSION_FOLDER="$home/session" \
  timeout 120 ardour7-lua "$script" 2>&1
exit 0
