#!/usr/bin/env bash
# Installs what a Debian machine lacks, then configures and builds velmar into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
pkgs=(cmake g++ make pkg-config libargtable2-dev libssl-dev libsqlite3-dev nlohmann-json3-dev
      libgtest-dev libgmock-dev libbenchmark-dev libexpat1-dev lld)
missing=()
for p in "${pkgs[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-}
cmake --build build -j"$(nproc)"
