#!/usr/bin/env bash
# Runs a Windows console program under Debian's 64-bit Wine, headless, in a private Wine prefix,
# and exits with the program's exit code.
#
#   run-under-wine.sh --prefix DIR [--expect-exit CODE] [--timeout SECONDS] [PROGRAM.exe [ARG...]]
#
# The prefix is created on first use (wineboot, under a lock, so tests may start together); with no
# program given, that is all it does. Arguments that are absolute Unix paths reach the program as
# Windows paths (Z:\...). With --expect-exit, exits 0 when the program exits with CODE and 1
# otherwise. A program still running after the timeout (default 300 s) is killed.
set -euo pipefail

prefix="" expect="" timeout_s=300
while (($#)); do
  case "$1" in
    --prefix) prefix=$2; shift 2 ;;
    --expect-exit) expect=$2; shift 2 ;;
    --timeout) timeout_s=$2; shift 2 ;;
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
# Headless whatever the caller's session: no X or Wayland display, so no window can appear.
unset DISPLAY WAYLAND_DISPLAY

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
