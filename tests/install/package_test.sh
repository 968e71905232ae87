#!/usr/bin/env bash
# Makes the two Debian packages with CPack from the build and checks them with dpkg-deb: their
# file lists, the dependencies they declare (a package for every library their programs load),
# the server's conffiles and maintainer scripts, and that no file is in both.
# usage: package_test.sh BUILD_DIR PREFIX LIBDIR PLUGINDIR BINDIR SERVER_CONFDIR
set -euo pipefail
build=$1 prefix=$2 libdir=$3 plugindir=$4 bindir=$5 confdir=$6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

echo "== cpack"
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
client=$(ls "$work"/out/doveziduve3_*.deb)
server=$(ls "$work"/out/orb-server_*.deb)

# Paths as dpkg-deb -c lists them: "./usr/bin/orb-server".
files() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./|/|; s| ->.*||'; }
files "$client" >"$work/client.txt"
files "$server" >"$work/server.txt"
expect() {
  local list=$1
  shift
  for path in "$@"; do
    grep -qxF "$path" "$work/$list.txt" || { cat "$work/$list.txt"; fail "$path is not in the $list package"; }
  done
}
forbid() {
  local list=$1
  shift
  for path in "$@"; do
    ! grep -qxF "$path" "$work/$list.txt" || fail "$path is in the $list package"
  done
}

echo "== file lists"
expect client "$prefix/$libdir/libnimbo-platform.so" "$prefix/$plugindir/libDovezIduve3.so" \
  "$prefix/$plugindir/OrbLogin.so" "$prefix/$plugindir/OrbLogin.so.sig" \
  "$prefix/$plugindir/SignHelper.so" "$prefix/$plugindir/SignHelper.so.sig" \
  "$prefix/$plugindir/nimbo-host" "$prefix/$bindir/nimbo-host" "$prefix/$bindir/NimboNotify" \
  "$prefix/include/DovezIduve3/Exports.h" "$prefix/include/nimbo/WinTypes.h" \
  "$prefix/$libdir/pkgconfig/nimbo-plugin.pc"
forbid client "$prefix/$bindir/orb-server"
expect server "$prefix/$bindir/orb-server" "$prefix/$libdir/orb-server/libnimbo-platform.so" \
  "$prefix/lib/systemd/system/orb-server.service" "$confdir/orb-server.ini" "$confdir/service.conf"
forbid server "$prefix/$bindir/nimbo-host" "$prefix/$plugindir/libDovezIduve3.so"
shared=$(comm -12 <(grep -v '/$' "$work/client.txt" | sort) <(grep -v '/$' "$work/server.txt" | sort))
[[ -z "$shared" ]] || fail "files in both packages: $shared"

echo "== declared dependencies"
# Every library a packaged program or module names as needed comes from a package it depends on
# (the libraries those need in turn are their packages' business).
depends_on() {
  local deb=$1 owner=$2
  dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//; s/:.*//' | grep -qxF "$owner"
}
check_libraries() {
  local deb=$1 name=$2
  shift 2
  for binary in "$@"; do
    resolved=$(ldd "$binary")
    for needed in $(readelf -d "$binary" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
      # "name => /path (address)", or "/path (address)" for the dynamic loader
      library=$(awk -v name="$needed" '$1 == name && $3 ~ /^\// { print $3 }
        $1 ~ /^\// && $1 ~ ("/" name "$") { print $1 }' <<<"$resolved")
      [[ -n "$library" ]] || fail "$binary needs $needed, which is not found"
      case "$library" in "$build"/*) continue ;; esac
      owner=$(dpkg -S "$(realpath "$library")" 2>/dev/null | head -1 | cut -d: -f1) ||
        owner=$(dpkg -S "$library" | head -1 | cut -d: -f1)
      depends_on "$deb" "$owner" ||
        fail "$name needs $library of $owner, which it does not depend on ($(dpkg-deb -f "$deb" Depends))"
    done
  done
}
check_libraries "$client" client "$build/bin/libDovezIduve3.so" "$build/bin/nimbo-host" \
  "$build/bin/NimboNotify" "$build/bin/OrbLogin.so"
check_libraries "$server" server "$build/bin/orb-server"
depends_on "$server" adduser || fail "the server package does not depend on adduser"

echo "== the server package's conffiles and maintainer scripts"
dpkg-deb -e "$server" "$work/control"
for path in "$confdir/orb-server.ini" "$confdir/service.conf"; do
  grep -qxF "$path" "$work/control/conffiles" || fail "$path is not a conffile"
done
for script in postinst prerm postrm; do
  [[ -x "$work/control/$script" ]] || fail "no executable $script"
  sh -n "$work/control/$script" || fail "$script is not valid sh"
done
grep -q 'adduser --system' "$work/control/postinst" || fail "postinst makes no system user"
echo "package test passed"
