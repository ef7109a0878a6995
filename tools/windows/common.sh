# shellcheck shell=bash disable=SC2034
# Helpers shared by the Windows cross-build scripts. Source it; it defines no commands of its own
# beyond these functions and the paths below.

windows_tools_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$windows_tools_dir/../.." && pwd)
build_root="$repo_root/build"
jobs=$(nproc 2>/dev/null || echo 2)

log() { printf '[windows] %s\n' "$*" >&2; }
die() { printf '[windows] error: %s\n' "$*" >&2; exit 1; }

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# Installs the given Debian packages that are not installed yet (recommends left out: wine64 would
# otherwise ask for wine32, which needs the i386 architecture).
ensure_packages() {
  local missing=() p status
  for p in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  log "installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What the cross build and the tests under Wine need (`wine` brings winepath and the loader script).
windows_packages=(
  cmake make dpkg-dev
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev libz-mingw-w64-dev
  juce-modules-source juce-tools
  wine64 wine
)
