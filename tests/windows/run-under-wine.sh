#!/usr/bin/env bash
# Runs a Windows console program under Debian's 64-bit Wine, headless, in a private Wine prefix,
# and exits with the program's exit code.
#
#   run-under-wine.sh --prefix DIR [--expect-exit CODE] [--timeout SECONDS] [--display]
#                     [--debug-strings] [PROGRAM.exe [ARG...]]
#
# The prefix is created on first use (wineboot, under a lock, so tests may start together); with no
# program given, that is all it does. Arguments that are absolute Unix paths reach the program as
# Windows paths (Z:\...). With --expect-exit, exits 0 when the program exits with CODE and 1
# otherwise. A program still running after the timeout (default 300 s) is killed.
#
# --display keeps the caller's X display (run it under xvfb-run) for a program that opens windows. Give
# it a prefix that no headless run uses: Wine's desktop takes its display driver from the first program
# of the prefix's session, and with none every window fails. --debug-strings shows what the program
# passes to OutputDebugString (JUCE's log on Windows) on stderr: Wine 8 prints it as a warning of its
# seh channel (`warn:seh:OutputDebugStringA "..."`), older Wines on their debugstr channel.
set -euo pipefail

prefix="" expect="" timeout_s=300 keep_display="" debug_strings=""
while (($#)); do
  case "$1" in
    --prefix) prefix=$2; shift 2 ;;
    --expect-exit) expect=$2; shift 2 ;;
    --timeout) timeout_s=$2; shift 2 ;;
    --display) keep_display=1; shift ;;
    --debug-strings) debug_strings=1; shift ;;
    --) shift; break ;;
    -*) echo "run-under-wine: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[[ -n "$prefix" ]] || { echo "run-under-wine: --prefix DIR is required" >&2; exit 2; }

wine=$(command -v wine64 || true)
[[ -n "$wine" ]] || { [[ -x /usr/lib/wine/wine64 ]] && wine=/usr/lib/wine/wine64; }
[[ -n "$wine" ]] || { echo "run-under-wine: wine64 not found (apt-get install wine64 wine)" >&2; exit 1; }
wineserver=$(command -v wineserver || true)
[[ -n "$wineserver" ]] || wineserver=/usr/lib/wine/wineserver64

mkdir -p "$(dirname "$prefix")"
export WINEPREFIX
WINEPREFIX=$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")
export WINELOADER="$wine"
export WINEDEBUG=-all
# No Mono or Gecko: Wine would offer to download them, in a dialog, on first run.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Headless whatever the caller's session unless asked: no X or Wayland display, so no window can
# appear. Wine draws through X alone.
if [[ -n "$keep_display" ]]; then
  [[ -n "${DISPLAY:-}" ]] || { echo "run-under-wine: --display without a DISPLAY" >&2; exit 2; }
  unset WAYLAND_DISPLAY
else
  unset DISPLAY WAYLAND_DISPLAY
fi

# First use: wineboot builds the prefix (a few seconds to a minute), then its wineserver must finish.
(
  flock 9
  if [[ ! -f "$WINEPREFIX/.cinderpeak-ready" ]]; then
    rm -rf "$WINEPREFIX"
    if ! timeout 600 "$wine" wineboot -i >"$WINEPREFIX.wineboot.log" 2>&1; then
      echo "run-under-wine: wineboot failed; see $WINEPREFIX.wineboot.log" >&2
      exit 1
    fi
    timeout 120 "$wineserver" -w || true
    touch "$WINEPREFIX/.cinderpeak-ready"
  fi
) 9>"$WINEPREFIX.lock"

(($#)) || exit 0

program=$1; shift
args=()
for arg in "$@"; do
  if [[ "$arg" == /* ]]; then
    unix_path=$arg
    arg=$("$wine" winepath -w "$unix_path" 2>/dev/null | tr -d '\r')
    # winepath prints nothing for a path it cannot convert (one longer than MAX_PATH).
    [[ -n "$arg" ]] || { echo "run-under-wine: winepath cannot convert $unix_path" >&2; exit 2; }
  fi
  args+=("$arg")
done

[[ -z "$debug_strings" ]] || export WINEDEBUG=-all,warn+seh,+debugstr

status=0
timeout --kill-after=10 "$timeout_s" "$wine" "$program" "${args[@]}" || status=$?

if [[ -n "$expect" ]]; then
  if [[ "$status" -eq "$expect" ]]; then
    echo "run-under-wine: exit code $status, as expected"
    exit 0
  fi
  echo "run-under-wine: exit code $status, expected $expect"
  exit 1
fi
exit "$status"
