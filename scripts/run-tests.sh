#!/usr/bin/env bash
# Installs what the machine lacks, builds everything and runs every test with CTest. With
# NIMBO_SANITIZERS=1 it then builds the address+undefined sanitizer preset (clang, with the fuzz
# targets) into build-asan/ and runs the whole suite again under it, each fuzz target briefly on
# its seed corpus among the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NIMBO_BUILD_DIR:-$root/build}

"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 300

if [[ ${NIMBO_SANITIZERS:-0} != 0 ]]; then
  cd "$root"
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$(nproc)"
  ctest --preset asan -j "$(nproc)"
fi
