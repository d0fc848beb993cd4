#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test three ways: a normal build, one under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the threaded ones (labels event, tsan) under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

run() { # run <build dir> <ctest args...> -- <cmake args...>
  local dir=$1; shift
  local ctest_args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
  shift
  cmake -S "$root" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "${ctest_args[@]}")
}

run "$root/build" -- -DZOR_SANITIZE=
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run "$root/build-asan" -- -DZOR_SANITIZE=address,undefined -DZOR_BUILD_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  run "$root/build-tsan" -L 'event|tsan' -- -DZOR_SANITIZE=thread -DZOR_BUILD_BENCH=OFF -DZOR_BUILD_APP=OFF
