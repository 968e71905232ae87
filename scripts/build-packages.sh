#!/usr/bin/env bash
# Builds the two Debian packages from the project's build: doveziduve3 (the plug-in, its platform
# library and headers, nimbo-host, the sibling modules, NimboNotify) and orb-server (the server
# and its systemd service). Configures build/ (or $NIMBO_BUILD_DIR) for a system install under
# /usr, builds what the packages hold and leaves the .deb files in build/packages/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NIMBO_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j "$(nproc)" --target nimbo-platform DovezIduve3 nimbo-host \
  nimbo-siblings-signed NimboNotify orb-server
(cd "$build" && cpack -G DEB -B "$build/packages" >/dev/null)
rm -rf "$build/packages/_CPack_Packages"
ls "$build"/packages/*.deb
