#!/usr/bin/env bash
# Builds the tests of threads meeting each other with ThreadSanitizer and runs them; fails on any report.
#
#   tools/run-tsan-tests.sh [build folder]      (default: build/tsan)
#
# The whole shared code, JUCE included, is instrumented, so a race between the loader's worker, the
# audio loop, the requesting threads, the editor on the message thread and the engines' own background
# threads is seen wherever it is.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-"$root/build/tsan"}
jobs=$(nproc 2>/dev/null || echo 2)

# Each test executable and the GoogleTest filter of the cases run here: the cabinet stage's stress
# tests, and the editor opened and closed while an audio thread runs and files load.
declare -A filters=(
  [cabinet_stress_tests]='*'
  [editor_tests]='EditorLifetimeTest.*'
)
mapfile -t targets < <(printf '%s\n' "${!filters[@]}" | sort)

sanitize="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_C_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
  -DCINDERPEAK_BUILD_TESTS=ON -DCINDERPEAK_BUILD_TOOLS=ON -DCINDERPEAK_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" --target "${targets[@]}" --parallel "$jobs"

# ThreadSanitizer cannot map its shadow memory under the kernel's widest address randomisation;
# running without randomisation sidesteps that.
run=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
  run=(setarch "$(uname -m)" -R)
fi

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 report_signal_unsafe=0 ${TSAN_OPTIONS:-}"
# JUCE's leak detector and assertions only print (CTest's FAIL_REGULAR_EXPRESSION catches them in the
# normal build); here their messages fail the run as well.
juce_failure='Leaked objects detected|JUCE Assertion failure'
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for target in "${targets[@]}"; do
  binary=$(find "$build_dir/tests" -type f -name "$target" -perm -u+x | head -n 1)
  echo "== $target (${filters[$target]}) under ThreadSanitizer"
  status=0
  "${run[@]}" "$binary" --gtest_filter="${filters[$target]}" 2>&1 | tee "$log" || status=$?
  if ((status != 0)); then
    echo "$target failed under ThreadSanitizer (exit $status)" >&2
    exit "$status"
  fi
  if grep -Eq "$juce_failure" "$log"; then
    echo "$target: JUCE reported a leak or an assertion failure" >&2
    exit 1
  fi
done
