#!/usr/bin/env bash
# fuzz.sh [seconds]: builds the libFuzzer targets of tests/fuzz with clang under AddressSanitizer
# and UndefinedBehaviorSanitizer in build-fuzz, then replays each target's committed corpus
# (no argument), or fuzzes each target for that many seconds, collecting new inputs in
# build-fuzz/corpus/<name> (the committed corpus is only read).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-0}
dir=$root/build-fuzz
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZOR_FUZZ=ON \
  -DZOR_SANITIZE=address,undefined -DZOR_BUILD_TESTS=OFF -DZOR_BUILD_BENCH=OFF -DZOR_BUILD_APP=OFF
cmake --build "$dir" -j "${ZOR_JOBS:-$(nproc)}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for corpus in "$root"/tests/fuzz/*/corpus; do
  name=$(basename "$(dirname "$corpus")")
  target=$dir/tests/fuzz/fuzz_$name
  if [ "$seconds" -gt 0 ]; then
    mkdir -p "$dir/corpus/$name"
    "$target" -max_total_time="$seconds" -print_final_stats=1 "$dir/corpus/$name" "$corpus"
  else
    # each committed input run once
    "$target" "$corpus"/*
  fi
done
