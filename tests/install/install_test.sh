#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere, and runs what was
# installed from there: no installed file names the source or build folder, a host compiled
# against the installed headers with pkg-config loads the installed plug-in, and the installed
# nimbo-host logs in to the installed orb-server with the installed, signed OrbLogin.so.
# usage: install_test.sh BUILD_DIR SOURCE_DIR LIBDIR PLUGINDIR BINDIR INCLUDEDIR SERVER_CONFDIR
# (folders as the install rules name them: relative to the prefix, or absolute)
set -euo pipefail
build=$1 source=$2 libdir=$3 plugindir=$4 bindir=$5 includedir=$6 sysconfdir=$7

work=$(mktemp -d)
server=
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

echo "== cmake --install into a temporary prefix, then moved"
DESTDIR=$work/root cmake --install "$build" --prefix /opt/nimbo >"$work/install.log"
mv "$work/root/opt/nimbo" "$work/root/moved"
prefix=$work/root/moved
case "$sysconfdir" in
  /*) confdir=$work/root$sysconfdir ;;
  *) confdir=$prefix/$sysconfdir ;;
esac

for file in "$libdir/libnimbo-platform.so" "$plugindir/libDovezIduve3.so" \
            "$plugindir/OrbLogin.so" "$plugindir/OrbLogin.so.sig" "$plugindir/nimbo-host" \
            "$plugindir/SignHelper.so" "$plugindir/SignHelper.so.sig" \
            "$bindir/nimbo-host" "$bindir/NimboNotify" "$bindir/orb-server" \
            "$libdir/orb-server/libnimbo-platform.so" \
            "$includedir/DovezIduve3/Exports.h" "$includedir/nimbo/WinTypes.h" \
            "$libdir/pkgconfig/nimbo-plugin.pc" "lib/systemd/system/orb-server.service"; do
  [[ -e "$prefix/$file" ]] || fail "$file was not installed"
done
for file in orb-server.ini service.conf; do
  [[ -f "$confdir/$file" ]] || fail "$confdir/$file was not installed"
done
[[ -L "$prefix/$bindir/nimbo-host" ]] || fail "$bindir/nimbo-host is not a link into $plugindir"
grep -q "^ExecStart=/opt/nimbo/$bindir/orb-server " "$prefix/lib/systemd/system/orb-server.service" ||
  fail "the service unit does not start the installed orb-server"

echo "== no installed file names the build or source folder"
# A sanitizer build keeps its source and build paths for its reports, and is never packaged.
if [[ -n ${NIMBO_TEST_SANITIZE:-} ]]; then
  echo "(not checked in a sanitizer build)"
else
  for folder in "$build" "$source"; do
    if grep -rlF -- "$folder" "$work/root"; then
      fail "the files above contain $folder"
    fi
  done
fi

echo "== nimbo-host --help and orb-server --help print their usage"
"$prefix/$bindir/nimbo-host" --help >"$work/help.txt" || fail "nimbo-host --help exited non-zero"
grep -q '^usage: nimbo-host' "$work/help.txt" || fail "nimbo-host --help printed no usage"
"$prefix/$bindir/orb-server" --help >"$work/help.txt" || fail "orb-server --help exited non-zero"
grep -q '^usage: orb-server' "$work/help.txt" || fail "orb-server --help printed no usage"

echo "== a host compiled with pkg-config against the installed headers loads the installed plug-in"
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
plugin=$(pkg-config --variable=plugin nimbo-plugin)
[[ -f "$plugin" ]] || fail "pkg-config names the plug-in $plugin, which is missing"
cat >"$work/mini-host.cpp" <<'CPP'
#include <dlfcn.h>

#include <cstdio>

#include "DovezIduve3/Exports.h"
#include "nimbo/Bstr.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    BSTR text = SysAllocString(u"nimbo");
    const bool found = dlsym(plugin, DovezIduve3::kExt_Init) != nullptr;
    std::printf("%s %u\n", found ? "Ext_Init" : "none", SysStringLen(text));
    SysFreeString(text);
    return found ? 0 : 1;
}
CPP
# The build's own compiler, and its sanitizers when it has them: a sanitized library needs their
# runtime in the program that loads it.
cxx=${NIMBO_TEST_CXX:-c++}
sanitize=()
[[ -n ${NIMBO_TEST_SANITIZE:-} ]] && sanitize=(-fsanitize="$NIMBO_TEST_SANITIZE")
# shellcheck disable=SC2046
"$cxx" -std=c++20 "${sanitize[@]}" -o "$work/mini-host" "$work/mini-host.cpp" \
  $(pkg-config --cflags --libs nimbo-plugin) \
  -Wl,-rpath,"$(pkg-config --variable=libdir nimbo-plugin)" -ldl
[[ $("$work/mini-host" "$plugin") == "Ext_Init 5" ]] || fail "the compiled host did not load the plug-in"

echo "== the installed nimbo-host logs in to the installed orb-server"
appdata=$work/appdata
mkdir -p "$appdata/nimbo"
printf 'installed password\n' |
  "$prefix/$bindir/orb-server" adduser --data "$work/server" reader@example.test >/dev/null
"$prefix/$bindir/orb-server" --data "$work/server" --http-port 0 --https-port 0 \
  --client-config "$appdata/nimbo/nimbo-config.ini" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  [[ -s "$appdata/nimbo/nimbo-config.ini" ]] && break
  sleep 0.1
done
[[ -s "$appdata/nimbo/nimbo-config.ini" ]] || { cat "$work/server.log"; fail "orb-server did not start"; }
printf 'installed password\n' |
  LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld" \
  "$prefix/$bindir/nimbo-host" --appdata "$appdata" login reader@example.test >"$work/login.txt" ||
  { cat "$work/login.txt"; fail "the login failed"; }
grep -q '^Logged in as reader@example.test' "$work/login.txt" || { cat "$work/login.txt"; fail "no login"; }

loaded=$(cat "$work"/ld.* | sed -n 's/.*calling init: //p' | xargs -r realpath | sort -u)
for module in "$plugindir/libDovezIduve3.so" "$plugindir/OrbLogin.so" "$libdir/libnimbo-platform.so"; do
  grep -qxF "$(realpath "$prefix/$module")" <<<"$loaded" || { echo "$loaded"; fail "$module was not loaded"; }
done
# The host installs the password manager module from its folder and loads it, signed, from there.
grep -qxF "$(realpath "$appdata/nimbo/apps/SignHelper/SignHelper.so")" <<<"$loaded" ||
  { echo "$loaded"; fail "the password manager module was not loaded"; }
if grep -F -e "$build" -e "$source" <<<"$loaded"; then
  fail "modules were loaded from the build or source folder"
fi
echo "install test passed"
