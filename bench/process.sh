#!/usr/bin/env bash
# Whole host processes against /bin/true, measured side by side: `bench/process.sh [ROUNDS] [velmar words...]`.
#
# Every round runs each case once, in turn, so that the load of a shared machine falls on all of them alike;
# the figure of a case is the median wall-clock time of its runs. Printed for each case: the median, its ratio
# to the reference measured in the same run (/bin/true for the warm commands, a warm getsysinfo for the first
# command on a missing store) and the most that ratio may be.
# With words, the command line they make is measured against /bin/true alone.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-30}
shift || true
bin=./build/bin
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export VELMAR_SIM_STORE=$dir/chassis.db VELMAR_SIM_TIMESCALE=0
"$bin/velmar-sim" create >/dev/null

# The cases: a name, the reference case, the most the ratio may be, and the command line.
names=() refs=() limits=() lines=()
add() { names+=("$1"); refs+=("$2"); limits+=("$3"); lines+=("$4"); }
add "/bin/true" "" "" "/bin/true"
if [ $# -gt 0 ]; then
    add "velmar $*" "/bin/true" "" "$bin/velmar $*"
else
    add "velmar help" "/bin/true" 3 "$bin/velmar help"
    add "velmar getsysinfo" "/bin/true" 3 "$bin/velmar getsysinfo"
    add "velmar getconfig -g cfgLanNetworking" "/bin/true" 3 "$bin/velmar getconfig -g cfgLanNetworking"
    add "first command (getsysinfo) on a missing store" "velmar getsysinfo" 4 "FRESH $bin/velmar getsysinfo"
fi

declare -A samples
fresh=0
took=0
run_case() { # the wall-clock microseconds of one run of case $1, into took
    local line=${lines[$1]} start end
    if [[ $line == FRESH* ]]; then
        fresh=$((fresh + 1))
        local store=$dir/fresh$fresh/chassis.db
        start=$EPOCHREALTIME
        VELMAR_SIM_STORE=$store ${line#FRESH } >/dev/null
        end=$EPOCHREALTIME
        rm -rf "$dir/fresh$fresh"
    else
        start=$EPOCHREALTIME
        $line >/dev/null
        end=$EPOCHREALTIME
    fi
    took=$(( (${end/./} - ${start/./}) ))
}

for ((c = 0; c < ${#names[@]}; c++)); do run_case "$c"; done # warm the page cache
for ((r = 0; r < rounds; r++)); do
    for ((c = 0; c < ${#names[@]}; c++)); do
        run_case "$c"
        samples[$c]+="$took "
    done
done

median() { tr ' ' '\n' <<<"$1" | grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
declare -A med
for ((c = 0; c < ${#names[@]}; c++)); do med[${names[$c]}]=$(median "${samples[$c]}"); done

printf '%-46s %10s %7s %6s  %s\n' "process ($rounds rounds)" "median us" "ratio" "limit" "reference"
for ((c = 0; c < ${#names[@]}; c++)); do
    name=${names[$c]} ref=${refs[$c]} limit=${limits[$c]}
    if [ -z "$ref" ]; then
        printf '%-46s %10d\n' "$name" "${med[$name]}"
        continue
    fi
    ratio=$(awk -v a="${med[$name]}" -v b="${med[$ref]}" 'BEGIN { printf "%.2f", a / b }')
    verdict=""
    [ -n "$limit" ] && verdict=$(awk -v r="$ratio" -v l="$limit" 'BEGIN { print (r <= l) ? "ok" : "OVER" }')
    printf '%-46s %10d %7s %6s  %s %s\n' "$name" "${med[$name]}" "$ratio" "$limit" "$ref" "$verdict"
done
