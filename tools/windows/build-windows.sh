#!/usr/bin/env bash
# Cross-builds the Release plug-in for 64-bit Windows (VST3 bundle, and the Standalone) with Debian's
# MinGW-w64, together with the VST3 test host of tests/host (cinderpeak_vst3_host.exe), which the
# tests run under Wine. Installs what it needs from Debian first, then builds the static libpng and
# libjpeg once (build-mingw-deps.sh).
#
#   tools/windows/build-windows.sh
#
# Output, under build/windows:
#   cinderpeak/Cinderpeak_artefacts/Release/VST3/Cinderpeak.vst3/Contents/x86_64-win/Cinderpeak.vst3
#   cinderpeak/Cinderpeak_artefacts/Release/Standalone/Cinderpeak.exe
#   host/cinderpeak_vst3_host_artefacts/Release/cinderpeak_vst3_host.exe
#   cinderpeak/Cinderpeak_artefacts/Release/VST3 Presets/Ravelstone/Cinderpeak/*.vstpreset
# A second run with nothing changed only checks that all is up to date.
set -euo pipefail

# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="$build_root/windows"
toolchain="$repo_root/cmake/toolchains/mingw-w64-x86_64.cmake"

ensure_packages "${windows_packages[@]}"
bash "$windows_tools_dir/build-mingw-deps.sh"

juce_config=$(dpkg -L juce-modules-source | grep '/JUCEConfig\.cmake$' | head -n1 || true)
[[ -n "$juce_config" ]] || die "juce-modules-source ships no JUCEConfig.cmake"
juce_dir=$(dirname "$juce_config")

# LV2 is left out: JUCE builds a helper program for the target and runs it while building, which a
# cross build cannot do. The renderer, tests and benchmarks are native-only.
cross_project="$repo_root/tools/windows/cross"
# A build folder configured from another source folder (the cross project used to live under
# tests/windows) cannot be configured again from this one: it starts afresh.
if [[ -f "$build_dir/CMakeCache.txt" ]] &&
  ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$cross_project" "$build_dir/CMakeCache.txt"; then
  rm -rf "$build_dir"
fi
cmake -S "$cross_project" -B "$build_dir" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release \
  -DJUCE_DIR="$juce_dir" \
  -DCINDERPEAK_MINGW_DEPS_PREFIX="$build_root/windows-deps/prefix" \
  -DCINDERPEAK_FORMATS="VST3;Standalone" \
  -DCINDERPEAK_BUILD_TOOLS=OFF \
  -DCINDERPEAK_BUILD_TESTS=OFF \
  -DCINDERPEAK_BUILD_BENCHMARKS=OFF \
  -DCINDERPEAK_WINDOWS_HOST=ON >&2
cmake --build "$build_dir" --parallel "$jobs" >&2

artefacts="$build_dir/cinderpeak/Cinderpeak_artefacts/Release"
bundle="$artefacts/VST3/Cinderpeak.vst3"
dll="$bundle/Contents/x86_64-win/Cinderpeak.vst3"
host="$build_dir/host/cinderpeak_vst3_host_artefacts/Release/cinderpeak_vst3_host.exe"
[[ -f "$dll" ]] || die "the build made no $dll"

# The factory presets, written by the Windows build itself (under Wine, in a prefix of the build's
# own), beside the bundle in the layout of the user's preset folder.
presets_exe="$build_dir/cinderpeak/tools/cinderpeak-presets.exe"
presets_dir="$artefacts/VST3 Presets/Ravelstone/Cinderpeak"
presets_stamp="$build_dir/presets.stamp"
if [[ ! -f "$presets_stamp" || "$presets_exe" -nt "$presets_stamp" ]]; then
  rm -rf "$presets_dir"
  mkdir -p "$presets_dir"
  bash "$repo_root/tests/windows/run-under-wine.sh" --prefix "$build_dir/wine-prefix" \
    "$presets_exe" --vst3 "$presets_dir" >&2 || die "the factory presets could not be written"
  touch "$presets_stamp"
fi

log "VST3 bundle:  $bundle"
log "presets:      $presets_dir"
[[ -f "$artefacts/Standalone/Cinderpeak.exe" ]] && log "Standalone:   $artefacts/Standalone/Cinderpeak.exe"
[[ -f "$host" ]] && log "test host:    $host"
exit 0
