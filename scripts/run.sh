#!/usr/bin/env bash
# Sets up the machine (Debian 12 packages), builds the control application with the stand-in
# visualisation, and starts CocoaMurmel. Arguments are passed on to it. Without a display the
# program runs on Qt's offscreen platform; its alerts and the visualisation's log of the commands
# it receives go to standard error either way. Quit with Ctrl+Q, or Ctrl+C here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DZOR_BUILD_APP=ON
cmake --build "$build" -j "$(nproc)" --target CocoaMurmel
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display; starting CocoaMurmel on the offscreen platform" >&2
  export QT_QPA_PLATFORM=offscreen
fi
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
exec "$build/CocoaMurmel/CocoaMurmel" "$@"
