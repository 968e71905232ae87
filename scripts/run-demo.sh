#!/usr/bin/env bash
# The main job: builds the project, then lets the replacement host start the plug-in in a fresh
# application-data folder, serve for a few seconds and stop it, and shows the logs it wrote.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NIMBO_BUILD_DIR:-$root/build}
seconds=${NIMBO_DEMO_SECONDS:-3}

"$root/scripts/build.sh" nimbo-host DovezIduve3

appdata="$build/demo/appdata"
rm -rf "$appdata"
mkdir -p "$appdata"

echo "== nimbo-host runs the plug-in for $seconds seconds"
"$build/bin/nimbo-host" --appdata "$appdata" --record "$build/demo/host-calls.txt" run --seconds "$seconds"

echo
echo "== Host-table calls the plug-in made (recorded in $build/demo/host-calls.txt)"
cat "$build/demo/host-calls.txt"

echo
echo "== Diagnostic log"
cat "$appdata"/nimbo/apps/logs/DovezIduve3*.log 2>/dev/null || echo "(empty)"

echo
echo "== Daily log, each byte complemented back"
for file in "$appdata"/nimbo/extensions/favorites/log/orblog_*.log; do
  echo "$file:"
  perl -0777 -ne 'print ~$_' "$file"
done
