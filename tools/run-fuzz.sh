#!/usr/bin/env bash
# Builds the WAV reader's libFuzzer target with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs it; exits non-zero when it finds a crash, a hang, a memory bomb or a breach of its checks.
#
#   tools/run-fuzz.sh            (what `make fuzz` runs)
#
#   FUZZ_SECONDS  how long to fuzz, in seconds (default 60)
#   FUZZ_RUNS     stop after this many inputs instead (with FUZZ_JOBS > 1, at least this many)
#   FUZZ_JOBS     parallel fuzzing processes, through libFuzzer's -fork mode (default 1)
#   FUZZ_ARGS     further libFuzzer options
#
# Everything goes to build/fuzz: the binary, the working corpus (build/fuzz/corpus, read together
# with the committed seeds in tests/fuzz/corpus; new inputs are added to the former only) and what
# it finds (build/fuzz/artifacts/crash-*, timeout-*, oom-*, leak-*). To fold interesting new inputs
# into the seeds, minimised:
#
#   build/fuzz/wav_reader_fuzzer -merge=1 tests/fuzz/corpus build/fuzz/corpus
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$root/build/fuzz"
seconds=${FUZZ_SECONDS:-60}
runs=${FUZZ_RUNS:-}
jobs=${FUZZ_JOBS:-1}
cxx=${FUZZ_CXX:-clang++-14}
binary="$out/wav_reader_fuzzer"
artifacts="$out/artifacts"

mkdir -p "$out/corpus" "$artifacts"

echo "== building $binary"
"$cxx" -std=c++17 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -O1 -g \
  -fno-omit-frame-pointer -Wall -Wextra -I "$root" \
  "$root/dsp/StrictWavReader.cpp" "$root/tests/fuzz/WavReaderFuzzTarget.cpp" -o "$binary"

# A hang of 5 s and an allocation beyond 512 MB are faults; so are timeouts and memory bombs in -fork
# mode, which would otherwise pass over them.
args=(-timeout=5 -rss_limit_mb=2048 -malloc_limit_mb=512 -dict="$root/tests/fuzz/wav.dict"
  -artifact_prefix="$artifacts/" -print_final_stats=1)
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

export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
echo "== fuzzing: ${args[*]}"
status=0
(cd "$out" && "$binary" "${args[@]}" "$out/corpus" "$root/tests/fuzz/corpus") || status=$?

# In -fork mode a job can still write an input after the parent has reached its bound and exits with
# 0, so what this run wrote (newer than the binary just built) counts as much as the exit status.
found=$(find "$artifacts" -type f -newer "$binary")
if ((status != 0)) || [[ -n "$found" ]]; then
  echo "The fuzzer found a fault (exit status $status); its inputs:" >&2
  echo "$found" >&2
  exit $((status != 0 ? status : 1))
fi
echo "== no fault found; working corpus: $(find "$out/corpus" -type f | wc -l) files in $out/corpus"
