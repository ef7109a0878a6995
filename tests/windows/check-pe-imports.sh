#!/usr/bin/env bash
# Checks a cross-built Windows binary the way a user's machine will see it: a 64-bit PE file that
# imports only DLLs shipped with Windows itself (no MinGW runtime: libstdc++-6, libgcc_s_seh-1,
# libwinpthread-1, zlib1, ...), and, for a plug-in, that exports the named entry points.
#
#   check-pe-imports.sh [--exports NAME,NAME...] FILE
#
# FILE is the binary, or a saved `objdump -p` listing of one (a file ending in .txt), which is how
# the checker's own tests feed it. Prints what is wrong and exits 1; exits 0 when all is well.
set -euo pipefail

exports=""
if [[ "${1:-}" == "--exports" ]]; then
  exports=$2
  shift 2
fi
[[ $# -eq 1 ]] || { echo "usage: $0 [--exports NAME,NAME...] FILE" >&2; exit 2; }
file=$1
[[ -f "$file" ]] || { echo "no such file: $file" >&2; exit 1; }

if [[ "$file" == *.txt ]]; then
  listing=$(cat "$file")
else
  objdump=$(command -v x86_64-w64-mingw32-objdump || true)
  [[ -n "$objdump" ]] || { echo "x86_64-w64-mingw32-objdump not found (binutils-mingw-w64-x86-64)" >&2; exit 1; }
  listing=$("$objdump" -p "$file")
fi

# DLLs that are part of Windows (lower case). api-ms-win-* and ext-ms-win-* API sets are too.
system_dlls=" advapi32 avrt bcrypt comctl32 comdlg32 crypt32 d2d1 d3d11 d3d9 dbghelp dnsapi dwmapi
  dwrite dxgi gdi32 gdiplus hid imm32 iphlpapi kernel32 kernelbase mf mfplat mfreadwrite mpr msimg32
  msvcrt ncrypt netapi32 ntdll ole32 oleacc oleaut32 opengl32 powrprof propsys psapi rpcrt4 secur32
  setupapi shcore shell32 shlwapi ucrtbase user32 userenv uxtheme version winhttp wininet winmm
  winspool wintrust wldap32 ws2_32 wsock32"
system_dlls=" $(tr -s '[:space:]' ' ' <<<"$system_dlls") "

problems=0
problem() { echo "$*"; problems=$((problems + 1)); }

grep -q 'file format pei-x86-64' <<<"$listing" || problem "not a 64-bit Windows (PE32+ x86-64) file"

imports=$(sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' <<<"$listing" | tr -d '\r')
[[ -n "$imports" ]] || problem "imports no DLL at all (not an objdump -p listing of a Windows binary?)"
while read -r dll; do
  [[ -n "$dll" ]] || continue
  name=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
  name=${name%.dll}; name=${name%.drv}
  case "$name" in
    api-ms-win-* | ext-ms-win-*) continue ;;
  esac
  [[ "$system_dlls" == *" $name "* ]] || problem "imports $dll, which Windows does not ship"
done <<<"$imports"

if [[ -n "$exports" ]]; then
  # The names listed after "[Ordinal/Name Pointer] Table", one "[ n] Name" a line, up to a blank line.
  exported=$(awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
                  on && /^[[:space:]]*$/ { on = 0 }
                  on && match($0, /\[ *[0-9]+\] +[^ ]+/) { n = split(substr($0, RSTART, RLENGTH), f, " "); print f[n] }' \
             <<<"$listing")
  IFS=, read -ra wanted <<<"$exports"
  for name in "${wanted[@]}"; do
    grep -qx -- "$name" <<<"$exported" || problem "does not export $name"
  done
fi

if ((problems)); then
  echo "$file: $problems problem(s)"
  exit 1
fi
echo "$file: imports only Windows DLLs: $(tr '\n' ' ' <<<"$imports")"
[[ -z "$exports" ]] || echo "$file: exports $exports"
