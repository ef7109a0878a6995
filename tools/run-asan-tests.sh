#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer and runs every CTest test
# of it; fails on any report, a leak at exit included.
#
#   tools/run-asan-tests.sh [build folder]      (default: build/asan)
#
#   ASAN_JOBS   parallel compile jobs and tests (default: the number of cores)
#
# The whole shared code, JUCE included, is instrumented, and so are the renderer and the VST3 host
# that the end-to-end and host tests start as child processes, and the plug-in module the host loads:
# they inherit the options below.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-"$root/build/asan"}
jobs=${ASAN_JOBS:-$(nproc 2>/dev/null || echo 2)}

# GCC, not clang: GCC links its ASan runtime as a shared library, so the VST3 module (linked with
# --no-undefined) resolves the runtime's symbols; clang's static runtime leaves them undefined there.
# No NDEBUG, as in the normal test build, so JUCE's assertions stay on; -O1 keeps the suite quick.
# GCC's "undefined" leaves out a float converted to an integer it does not fit (clang's includes it),
# which sample and parameter conversions could do, so it is asked for by name. Every UB report is
# fatal (-fno-sanitize-recover), not a line in a log that passes.
ubsan="undefined,float-cast-overflow"
sanitize="-fsanitize=address,$ubsan -fno-omit-frame-pointer -fno-sanitize-recover=$ubsan"
link="-fsanitize=address,$ubsan"

# Only what the tests use: the VST3 and LV2 formats (the host tests load them; the LV2 wrapper is
# our patched copy of JUCE's) and the renderer; no benchmarks; no Standalone (its test starts it with
# a JACK server, outside what the sanitizers watch). No Windows cross build either: its tests run the
# MinGW binaries under Wine, none of them ours to instrument, so they are not registered here (the
# quick checks of the Windows scripts on fixtures still are, and run). No Ardour tests: an
# instrumented plug-in cannot load into Debian's uninstrumented Ardour. Nothing else is left out; the
# one check that cannot hold under ASan, the hostile files' peak memory, skips itself there.
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_C_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" \
  -DCMAKE_MODULE_LINKER_FLAGS="$link" \
  "-DCINDERPEAK_FORMATS=VST3;LV2" \
  -DCINDERPEAK_BUILD_TESTS=ON -DCINDERPEAK_BUILD_TOOLS=ON -DCINDERPEAK_BUILD_BENCHMARKS=OFF \
  -DCINDERPEAK_WINDOWS_BUILD_DIR= >/dev/null

# Set before the build too: GoogleTest's discovery runs each test binary then, so a report in a
# binary's start-up or shutdown already fails the build. A memory error or a leak exits with 86, UB
# with 87, whatever the program's own exit status would have been.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:exitcode=86:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=87${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
cmake --build "$build_dir" --parallel "$jobs"

echo "== the test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"
