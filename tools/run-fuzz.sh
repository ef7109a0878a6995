#!/usr/bin/env bash
# Builds the libFuzzer targets with AddressSanitizer and UndefinedBehaviorSanitizer and runs them, one
# after the other, each for the asked time; exits non-zero when one finds a crash, a hang, a memory bomb
# or a breach of its checks (the other still runs).
#
#   tools/run-fuzz.sh            (what `make fuzz` runs)
#
#   FUZZ_TARGET      wav, state or all (default all)
#   FUZZ_SECONDS     how long to fuzz each target, in seconds (default 60)
#   FUZZ_RUNS        stop after this many inputs instead (with FUZZ_JOBS > 1, at least this many)
#   FUZZ_JOBS        parallel fuzzing processes, through libFuzzer's -fork mode (default 1)
#   FUZZ_ARGS        further libFuzzer options, given to every target
#   FUZZ_BUILD_JOBS  parallel compile jobs for the state target's build (default: every processor)
#
# wav:   StrictWavReader alone (tests/fuzz/WavReaderFuzzTarget.cpp), compiled here with clang++-14 into
#        build/fuzz. Working corpus build/fuzz/corpus, read together with the seeds in
#        tests/fuzz/corpus; findings in build/fuzz/artifacts.
# state: the saved state through a whole processor (tests/fuzz/StateFuzzTarget.cpp), over the
#        plug-in's core built with clang-14 by CMake in build/fuzz-state (CINDERPEAK_BUILD_FUZZERS; the
#        first build compiles JUCE and takes a few minutes). Working corpus build/fuzz-state/corpus,
#        read together with tests/fuzz/state-corpus; findings in build/fuzz-state/artifacts.
#
# New inputs go to the working corpora only. Findings are crash-*, timeout-*, oom-* and leak-* files.
# To fold interesting new inputs into the seeds, minimised:
#
#   build/fuzz/wav_reader_fuzzer -merge=1 tests/fuzz/corpus build/fuzz/corpus
#   build/fuzz-state/tests/fuzz/state_fuzzer -merge=1 tests/fuzz/state-corpus build/fuzz-state/corpus
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${FUZZ_TARGET:-all}
seconds=${FUZZ_SECONDS:-60}
runs=${FUZZ_RUNS:-}
jobs=${FUZZ_JOBS:-1}
build_jobs=${FUZZ_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}
cxx=${FUZZ_CXX:-clang++-14}
cc=${FUZZ_CC:-clang-14}

case "$target" in
  wav | state | all) ;;
  *)
    echo "FUZZ_TARGET must be wav, state or all, not '$target'" >&2
    exit 2
    ;;
esac

build_wav() {
  local out="$root/build/fuzz"
  mkdir -p "$out"
  echo "== building $out/wav_reader_fuzzer"
  "$cxx" -std=c++17 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -O1 -g \
    -fno-omit-frame-pointer -Wall -Wextra -I "$root" \
    "$root/dsp/cabinet/StrictWavReader.cpp" "$root/dsp/cabinet/WavSampleStream.cpp" "$root/tests/fuzz/WavReaderFuzzTarget.cpp" \
    -o "$out/wav_reader_fuzzer"
}

# The core keeps JUCE's assertions (no NDEBUG) at -O1, as the test build does.
build_state() {
  local out="$root/build/fuzz-state"
  echo "== building $out/tests/fuzz/state_fuzzer"
  cmake -S "$root" -B "$out" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g" \
    -DCINDERPEAK_BUILD_FUZZERS=ON -DCINDERPEAK_BUILD_TESTS=OFF -DCINDERPEAK_BUILD_TOOLS=OFF \
    -DCINDERPEAK_BUILD_BENCHMARKS=OFF -DCINDERPEAK_FORMATS=VST3 >/dev/null
  cmake --build "$out" --target state_fuzzer --parallel "$build_jobs"
}

# run NAME BINARY OUT SEEDS [LIBFUZZER OPTION]...: fuzzes from OUT's working corpus and the seeds;
# false when it found a fault.
run() {
  local name=$1 binary=$2 out=$3 seeds=$4
  shift 4
  local artifacts="$out/artifacts" stamp="$out/.fuzzing-started"
  mkdir -p "$out/corpus" "$artifacts"

  # An allocation beyond 512 MB is a fault; so are timeouts and memory bombs in -fork mode, which would
  # otherwise pass over them.
  local args=("$@" -rss_limit_mb=2048 -malloc_limit_mb=512 -artifact_prefix="$artifacts/" -print_final_stats=1)
  if [[ -n "$runs" ]]; then
    args+=(-runs="$runs")
  else
    args+=(-max_total_time="$seconds")
  fi
  if ((jobs > 1)); then
    args+=(-fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
  fi
  # shellcheck disable=SC2206 # FUZZ_ARGS is a list of options, split on purpose
  args+=(${FUZZ_ARGS:-})

  echo "== fuzzing $name: ${args[*]}"
  touch "$stamp"
  local status=0
  (cd "$out" && "$binary" "${args[@]}" "$out/corpus" "$seeds") || status=$?

  # In -fork mode a job can still write an input after the parent has reached its bound and exits with
  # 0, so what this run wrote counts as much as the exit status.
  local found
  found=$(find "$artifacts" -type f -newer "$stamp")
  if ((status != 0)) || [[ -n "$found" ]]; then
    echo "The $name fuzzer found a fault (exit status $status); its inputs:" >&2
    echo "$found" >&2
    return 1
  fi
  echo "== $name: no fault found; working corpus: $(find "$out/corpus" -type f | wc -l) files in $out/corpus"
}

export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()

if [[ "$target" == wav || "$target" == all ]]; then
  build_wav
  # A hang of 5 s is a fault.
  run wav "$root/build/fuzz/wav_reader_fuzzer" "$root/build/fuzz" "$root/tests/fuzz/corpus" \
    -timeout=5 -dict="$root/tests/fuzz/wav.dict" || failed+=(wav)
fi

if [[ "$target" == state || "$target" == all ]]; then
  build_state
  # An input restores up to three states and waits up to 2 s for each one's cabinet loads, so only a
  # hang of 20 s is a fault.
  run state "$root/build/fuzz-state/tests/fuzz/state_fuzzer" "$root/build/fuzz-state" \
    "$root/tests/fuzz/state-corpus" -timeout=20 -dict="$root/tests/fuzz/state.dict" || failed+=(state)
fi

if ((${#failed[@]} > 0)); then
  echo "Faults found by: ${failed[*]}" >&2
  exit 1
fi
