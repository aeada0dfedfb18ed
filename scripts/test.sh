#!/usr/bin/env bash
# Runs every test (builds first when needed).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build ] || bash scripts/setup.sh
cmake --build build -j"$(nproc)"
cd build && ctest -j"$(nproc)" --output-on-failure
