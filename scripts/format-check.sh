#!/usr/bin/env bash
# Checks that every C and C++ source of the tree is formatted as .clang-format says (clang-format --dry-run
# --Werror): the tracked files and the new ones git does not ignore, so a file added in a change is checked
# too. Installs clang-format where the machine lacks it. Lists the files that differ and fails on any.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq clang-format
fi
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' |
  while read -r f; do [ -f "$f" ] && printf '%s\n' "$f"; done)
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  printf 'not formatted (clang-format -i FILE): %s\n' "${bad[@]}"
  exit 1
fi
echo "formatting: ${#files[@]} sources conform"
