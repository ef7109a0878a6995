#!/usr/bin/env bash
# Plays the same input through the Linux VST3 and the Windows DLL (under Wine), both hosted by the
# VST3 test host's render mode (tests/host/RenderMode.h), and compares what comes out, and what each
# build saves after restoring the other's state.
#
#   compare-builds.sh CONFIG case NAME [RENDER-ARG ...]   one render of both builds, compared
#   compare-builds.sh CONFIG round-trip                  states saved by one build, restored by the other
#
# CONFIG is a shell file (written by tests/windows/CMakeLists.txt) that sets native_host,
# native_plugin, windows_host, windows_plugin, wine_runner, wine_prefix, inputs (the folder that
# `cinderpeak_vst3_host --write-render-inputs` wrote) and renders (a folder for the outputs). A render
# argument that starts with INPUTS/ names a file in the inputs folder. Each comparison prints its
# largest difference; the script exits non-zero on the first that fails. A case with a cabinet file
# also checks that the file is heard.
# shellcheck disable=SC2154 # the paths come from CONFIG
set -euo pipefail

(($# >= 2)) || { echo "usage: compare-builds.sh CONFIG (case NAME ARG... | round-trip)" >&2; exit 2; }
# shellcheck disable=SC1090
source "$1"
mode=$2
shift 2

# Compilers, math libraries and FFT code may round differently; more than this is a fault to mend.
builds_tolerance=1e-5
# Two different cabinets (a file and a stock one) differ by far more than this.
different_sound=1e-3

mkdir -p "$renders"
# The Windows program reads its arguments as Unicode from the wide command line; Wine makes it from
# the Unix arguments in the locale's character set, which must be UTF-8 for the file names below.
export LC_ALL=C.UTF-8

fail() { echo "FAIL: $*"; exit 1; }

expand_inputs() {
  local arg
  expanded=()
  for arg in "$@"; do
    [[ "$arg" == INPUTS/* ]] && arg="$inputs/${arg#INPUTS/}"
    expanded+=("$arg")
  done
}

# render_linux OUT.wav [ARG ...] and render_windows OUT.wav [ARG ...]: the render mode's log goes to
# OUT.wav.log, shown when the render fails.
render_linux() {
  local out=$1; shift
  expand_inputs "$@"
  "$native_host" "$native_plugin" --render "$inputs/phrase.wav" "$out" "${expanded[@]}" >"$out.log" 2>&1 ||
    { cat "$out.log"; fail "the Linux render of $out"; }
}
render_windows() {
  local out=$1; shift
  expand_inputs "$@"
  bash "$wine_runner" --prefix "$wine_prefix" --timeout 120 "$windows_host" "$windows_plugin" \
    --render "$inputs/phrase.wav" "$out" "${expanded[@]}" >"$out.log" 2>&1 ||
    { cat "$out.log"; fail "the Windows render of $out"; }
}

# compare WHAT A.wav B.wav (--within | --beyond) TOLERANCE
compare() {
  local what=$1; shift
  local result status=0
  result=$("$native_host" --compare "$@" 2>"$1.compare.log") || status=$?
  echo "$what: ${result#compare: }"
  ((status == 0)) || { cat "$1.compare.log"; fail "$what"; }
}

same_bytes() {
  cmp -s "$2" "$3" || fail "$1: $(basename "$3") differs from $(basename "$2"): $(cmp "$2" "$3" || true)"
  echo "$1: byte for byte the same"
}

holds_text() {
  grep -aqF -- "$3" "$2" || fail "$1: $(basename "$2") does not hold $3"
  echo "$1: holds $3"
}

run_case() {
  local name=$1; shift
  render_linux "$renders/$name.linux.wav" "$@"
  render_windows "$renders/$name.windows.wav" "$@"
  compare "$name: Linux and Windows" "$renders/$name.linux.wav" "$renders/$name.windows.wav" \
    --within "$builds_tolerance"

  # A case with a cabinet file is the file's only when the file is heard: without it, the slot's
  # stock cabinet sounds otherwise.
  local without_files=() i
  for ((i = 1; i <= $#; ++i)); do
    if [[ "${!i}" == --ir-a || "${!i}" == --ir-b ]]; then
      i=$((i + 1))
    else
      without_files+=("${!i}")
    fi
  done
  if ((${#without_files[@]} < $#)); then
    render_linux "$renders/$name.stock.linux.wav" "${without_files[@]}"
    compare "$name: the file against the stock cabinet, Linux" "$renders/$name.linux.wav" \
      "$renders/$name.stock.linux.wav" --beyond "$different_sound"
  fi
}

# Every parameter that a project would change, off its default.
project_settings=(--set mn_gain=8.25 --set mn_bass=3.5 --set mn_treble=7 --set input_gain=2.5
  --set gate_threshold=-60 --set os_factor=8x --set "os_mode=Linear Phase"
  --set "ir_a_stock=1x12 Open Ceramic" --set "ir_b_stock=4x12 Closed Heavy" --set ir_blend=0.3
  --set post_lpf=9000 --set output_level=-6)

# A cabinet path of the other system: not a path here, so it is kept as it is and its slot plays the
# stock choice. JUCE escapes the XML's non-ASCII characters as character references.
windows_only_path='C:\Users\Gitarrist\Кабинеты\Kabinett-Größe-ü.wav'
windows_only_path_in_xml='C:\Users\Gitarrist\&#1050;&#1072;&#1073;&#1080;&#1085;&#1077;&#1090;&#1099;\Kabinett-Gr&#246;&#223;e-&#252;.wav'

run_round_trip() {
  local r=$renders/round-trip
  mkdir -p "$r"
  render_linux "$r/stock.linux.wav" "${project_settings[@]}"
  render_linux "$r/user-file.linux.wav" "${project_settings[@]}" --ir-a "$inputs/user-cabinet.wav"
  compare "round trip: the user file against the stock cabinet, Linux" \
    "$r/user-file.linux.wav" "$r/stock.linux.wav" --beyond "$different_sound"

  # Linux to Windows: slot A holds a Linux path, slot B a Windows path to a file that is not there.
  render_linux "$r/saved.linux.wav" "${project_settings[@]}" --ir-a "$inputs/user-cabinet.wav" \
    --ir-b "$windows_only_path" --save-state "$r/linux.state"
  holds_text "round trip: the Linux state" "$r/linux.state" "irAPath=\"$inputs/user-cabinet.wav\""
  holds_text "round trip: the Linux state" "$r/linux.state" "irBPath=\"$windows_only_path_in_xml\""
  render_windows "$r/restored.windows.wav" --state "$r/linux.state" --save-state "$r/restored.windows.state"
  same_bytes "round trip: the Linux state saved again by Windows" "$r/linux.state" "$r/restored.windows.state"
  compare "round trip: Windows playing the Linux state (its paths name no file there) against Linux on stock" \
    "$r/restored.windows.wav" "$r/stock.linux.wav" --within "$builds_tolerance"

  # Windows to Linux: slot A holds the user file by its Windows path.
  render_windows "$r/saved.windows.wav" "${project_settings[@]}" --ir-a "$inputs/user-cabinet.wav" \
    --save-state "$r/windows.state"
  compare "round trip: Windows playing the user file against Linux playing it" \
    "$r/saved.windows.wav" "$r/user-file.linux.wav" --within "$builds_tolerance"
  render_linux "$r/restored.linux.wav" --state "$r/windows.state" --save-state "$r/restored.linux.state"
  same_bytes "round trip: the Windows state saved again by Linux" "$r/windows.state" "$r/restored.linux.state"
  compare "round trip: Linux playing the Windows state (a Windows path) against Linux on stock" \
    "$r/restored.linux.wav" "$r/stock.linux.wav" --within "$builds_tolerance"
}

case "$mode" in
  case) (($# >= 1)) || fail "case wants a name"; run_case "$@" ;;
  round-trip) run_round_trip ;;
  *) echo "compare-builds.sh: unknown mode $mode" >&2; exit 2 ;;
esac
