#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, when a machine lacks them.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev file
  zlib1g-dev libjsoncpp-dev libtinyxml2-dev libcurl4-openssl-dev libssl-dev
  libcairo2-dev libpango1.0-dev fonts-wqy-microhei fonts-dejavu-core libx11-dev
  libsqlite3-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb clang clang-format libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
