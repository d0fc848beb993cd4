#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test: in a normal build and in one with clang
# (both with warnings as errors), under AddressSanitizer and UndefinedBehaviorSanitizer, and the threaded tests (labels
# event and tsan) under ThreadSanitizer. A host program is built against the installed libraries,
# and against the sources with add_subdirectory, and run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=${ZOR_JOBS:-$(nproc)}  # ZOR_JOBS: fewer parallel jobs on a shared machine
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

run() { # run <build dir> <ctest args...> -- <cmake args...>
  local dir=$1; shift
  local ctest_args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
  shift
  cmake -S "$root" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "${ctest_args[@]}")
}

consumer() { # consumer <build dir> <cmake args...>
  local dir=$1; shift
  cmake -S "$root/tests/consumer" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$jobs"
  "$dir/zor_consumer"
}

run "$root/build" -- -DZOR_SANITIZE= -DZOR_WERROR=ON
cmake --install "$root/build" --prefix "$scratch/prefix" >/dev/null
consumer "$scratch/installed" -DCMAKE_PREFIX_PATH="$scratch/prefix"
consumer "$scratch/subdirectory" -DZOR_SOURCE_DIR="$root"

run "$root/build-clang" -- -DZOR_SANITIZE= -DZOR_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run "$root/build-asan" -- -DZOR_SANITIZE=address,undefined -DZOR_WERROR=OFF -DZOR_BUILD_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  run "$root/build-tsan" -L 'event|tsan' -- -DZOR_SANITIZE=thread -DZOR_WERROR=OFF -DZOR_BUILD_BENCH=OFF -DZOR_BUILD_APP=OFF
"$root/scripts/fuzz.sh"
