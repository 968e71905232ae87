#!/usr/bin/env bash
# Installs what the machine lacks, configures and builds the project into build/ (or $NIMBO_BUILD_DIR);
# arguments name the targets to build (all when none).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NIMBO_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if (($# > 0)); then
  cmake --build "$build" -j "$(nproc)" --target "$@"
else
  cmake --build "$build" -j "$(nproc)"
fi
