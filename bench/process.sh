#!/usr/bin/env bash
# Times whole host processes against /bin/true: `bench/process.sh [N] [velmar arguments...]`.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-200}; shift || true
args=("$@"); [ ${#args[@]} -gt 0 ] || args=(help)
export VELMAR_SIM_STORE=$(mktemp -d)/chassis.db VELMAR_SIM_TIMESCALE=0
./build/bin/velmar-sim create >/dev/null
time_of() { local s e; s=$(date +%s%N); for ((i = 0; i < n; i++)); do "$@" >/dev/null || true; done; e=$(date +%s%N); echo $(( (e - s) / n / 1000 )); }
t_true=$(time_of /bin/true)
t_open=$(time_of ./build/bin/velmar-sim path)
t_cmd=$(time_of ./build/bin/velmar "${args[@]}")
echo "per process (us): /bin/true $t_true, store open (velmar-sim path) $t_open, velmar ${args[*]} $t_cmd"
rm -rf "$(dirname "$VELMAR_SIM_STORE")"
