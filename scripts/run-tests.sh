#!/usr/bin/env bash
# Installs what the machine lacks, builds everything and runs every test with CTest. Then, unless
# NIMBO_SANITIZERS=0, builds the address+undefined sanitizer preset (clang, with the fuzz targets)
# into build-asan/ and runs the whole suite again under it, each fuzz target briefly on its seed
# corpus among the tests; and the thread sanitizer preset into build-tsan/, with the suite once
# more under it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NIMBO_BUILD_DIR:-$root/build}

"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 300

if [[ ${NIMBO_SANITIZERS:-1} != 0 ]]; then
  cd "$root"
  for preset in asan tsan; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
    ctest --preset "$preset" -j "$(nproc)"
  done
fi
