#!/usr/bin/env bash
# Builds static MinGW-w64 (x86_64) libpng and libjpeg from Debian's own source packages and installs
# them into build/windows-deps/prefix. Debian's JUCE leaves out its bundled copies and includes the
# system's <png.h> and <jpeglib.h>; Debian ships no MinGW build of either. zlib does come as a
# package (libz-mingw-w64-dev).
#
# Debian's source packages are fetched with a private apt source list and lists folder derived from
# the machine's configured Debian archive: the machine's own apt configuration is only read.
#
# Idempotent: a library whose stamp file is present is not built again. Delete
# build/windows-deps to start over.
set -euo pipefail

# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

deps_dir="$build_root/windows-deps"
prefix="$deps_dir/prefix"
stamps="$prefix/.stamps"
toolchain="$repo_root/cmake/toolchains/mingw-w64-x86_64.cmake"

if [[ -f "$stamps/libpng" && -f "$stamps/libjpeg" ]]; then
  log "libpng and libjpeg already built in $prefix"
  exit 0
fi

ensure_packages "${windows_packages[@]}"

apt_dir="$deps_dir/apt"
src_dir="$deps_dir/src"
mkdir -p "$stamps" "$src_dir"

# --- A private deb-src list --------------------------------------------------------------------

# apt-get and apt-cache on the private lists only. No package caches are written (the machine's
# would otherwise be replaced by one built from these lists).
private_apt_options() {
  printf '%s\n' \
    -o "Dir::Etc::SourceList=$apt_dir/sources.list" \
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d" \
    -o "Dir::State::Lists=$apt_dir/lists" \
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
}
private_apt() {
  local options; mapfile -t options < <(private_apt_options)
  apt-get -q "${options[@]}" -o APT::Sandbox::User="$(id -un)" "$@"
}
private_apt_cache() {
  local options; mapfile -t options < <(private_apt_options)
  apt-cache "${options[@]}" "$@"
}

if [[ ! -f "$apt_dir/updated" ]]; then
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial"
  bash "$windows_tools_dir/debian-source-list.sh" >"$apt_dir/sources.list"
  [[ -s "$apt_dir/sources.list" ]] || die "found no Debian archive in the machine's apt sources"
  log "private source list:"; sed 's/^/    /' "$apt_dir/sources.list" >&2
  private_apt update >&2
  touch "$apt_dir/updated"
fi

# The versions of a source package the private lists offer, newest first.
source_versions() {
  local versions=() i j t
  mapfile -t versions < <(private_apt_cache showsrc --only-source "$1" | awk '/^Version:/ { print $2 }' | sort -u)
  for ((i = 1; i < ${#versions[@]}; i++)); do
    for ((j = i; j > 0; j--)); do
      dpkg --compare-versions "${versions[j]}" gt "${versions[j - 1]}" || break
      t=${versions[j]}; versions[j]=${versions[j - 1]}; versions[j - 1]=$t
    done
  done
  ((${#versions[@]})) && printf '%s\n' "${versions[@]}"
}

# Fetches and unpacks a Debian source package into src/<package>; prints that folder. Tries the
# newest version first and falls back to older ones: a mirror may list a version (a security
# update, say) whose files it does not serve.
fetch_source() {
  local package=$1 tree="$src_dir/$1" download="$src_dir/$1.download" version unpacked=""
  if [[ ! -f "$tree/.unpacked" ]]; then
    rm -rf "$tree"
    while read -r version; do
      rm -rf "$download"; mkdir -p "$download"
      if (cd "$download" && private_apt source "$package=$version" >&2); then
        unpacked=$(find "$download" -mindepth 1 -maxdepth 1 -type d | head -n1)
        [[ -n "$unpacked" ]] && break
      fi
      log "could not fetch $package $version; trying an older version"
    done < <(source_versions "$package")
    [[ -n "$unpacked" ]] || die "could not fetch any version of the source package $package"
    mv "$unpacked" "$tree"
    rm -rf "$download"
    touch "$tree/.unpacked"
  fi
  echo "$tree"
}

# Both libraries build with their own CMake projects, through our toolchain file (without the deps
# prefix, since these are what goes into it).
cmake_build() {
  local source=$1 build=$2; shift 2
  rm -rf "$build"
  cmake -S "$source" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCINDERPEAK_MINGW_DEPS_PREFIX= \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    "$@" >&2
  cmake --build "$build" --parallel "$jobs" >&2
  cmake --install "$build" >&2
}

# --- libpng ------------------------------------------------------------------------------------

if [[ ! -f "$stamps/libpng" ]]; then
  png_src=$(fetch_source libpng1.6)
  log "building libpng $(cd "$png_src" && dpkg-parsechangelog -SVersion)"
  cmake_build "$png_src" "$deps_dir/build-libpng" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
    -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_FILES=ON
  [[ -f "$prefix/lib/libpng16.a" && -f "$prefix/include/png.h" ]] || die "libpng did not install libpng16.a and png.h"
  touch "$stamps/libpng"
fi

# --- libjpeg (libjpeg-turbo) -------------------------------------------------------------------

if [[ ! -f "$stamps/libjpeg" ]]; then
  jpeg_src=$(fetch_source libjpeg-turbo)
  log "building libjpeg from libjpeg-turbo $(cd "$jpeg_src" && dpkg-parsechangelog -SVersion)"
  # No SIMD: it needs nasm, and JPEG decoding speed does not matter to the plug-in.
  cmake_build "$jpeg_src" "$deps_dir/build-libjpeg" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
  [[ -f "$prefix/lib/libjpeg.a" ]] || die "libjpeg-turbo did not install libjpeg.a"

  # JUCE defines JPEG_INTERNALS, so jpeglib.h pulls in jpegint.h, which libjpeg does not install.
  install -m 644 "$jpeg_src/jpegint.h" "$prefix/include/"
  # libjpeg-turbo's Windows jconfig.h typedefs `boolean` as unsigned char (as the library was
  # built) unless <rpcndr.h> was read first. JUCE includes <jpeglib.h> inside a namespace after the
  # Windows headers and then names `jpeglibNamespace::boolean`, which must therefore exist: declare
  # it whatever was read before (a second typedef of the same type is allowed).
  if ! grep -q 'cinderpeak: boolean' "$prefix/include/jconfig.h"; then
    cat >>"$prefix/include/jconfig.h" <<'JCONFIG'

/* cinderpeak: boolean declared in every scope that includes this file (JUCE needs it). */
typedef unsigned char boolean;
JCONFIG
  fi
  touch "$stamps/libjpeg"
fi

log "static libpng and libjpeg are in $prefix"
