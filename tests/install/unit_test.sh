#!/usr/bin/env bash
# Checks orb-server's systemd unit with systemd-analyze: it verifies, and its hardening keeps the
# service's exposure low. Skipped (77) where systemd-analyze is missing.
# usage: unit_test.sh UNIT_FILE ORB_SERVER
set -euo pipefail
unit=$1 program=$2

if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze is not available; skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The unit names the installed program; here the built one stands in for it.
sed -E "s|^ExecStart=[^ ]*/orb-server |ExecStart=$program |" "$unit" >"$work/orb-server.service"
grep -q "^ExecStart=$program " "$work/orb-server.service" || { echo "FAILED: no ExecStart"; exit 1; }
if ! systemd-analyze verify --man=no "$work/orb-server.service" >"$work/verify.txt" 2>&1 ||
   [[ -s "$work/verify.txt" ]]; then
  cat "$work/verify.txt"
  echo "FAILED: systemd-analyze verify"
  exit 1
fi
if systemd-analyze security --help | grep -q -- '--offline'; then
  systemd-analyze security --offline=yes --threshold=20 --no-pager "$work/orb-server.service" \
    >"$work/security.txt" 2>&1 || { cat "$work/security.txt"; echo "FAILED: exposure"; exit 1; }
  tail -1 "$work/security.txt"
fi
echo "unit test passed"
