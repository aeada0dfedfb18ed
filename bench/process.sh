#!/usr/bin/env bash
# Whole host processes, each timed from outside by the project's timer (velmar-proctime: the clock around the
# start and the reaping of the process, not the shell's own fork) and paired with its reference round after round:
#
#   bench/process.sh [ROUNDS]                  every read-only report command on each family, a configuration
#                                              write, a remote command and the first command on a missing store
#   bench/process.sh ROUNDS <velmar words...>  one command line of your own (on a blade enclosure)
#
# Each round runs every case once, right after its reference: /bin/true, or for the first command on a missing
# store the same command on a store that exists. The figure of a case is the median of the ratios of its pairs;
# printed beside it are the medians of its times and of its reference's, and the most the ratio may be. The load
# averages at the start and at the end are printed too: on a busy machine /bin/true slows down more than the
# commands do, and the ratios read lower than on an idle machine. A report command that a family does not offer
# (its first run exits nonzero) is listed as such and not timed.
#
# Exit status: 0 when every figure is within its limit, 1 when one is beyond it, 2 when a case could not be run.
set -euo pipefail
set -f # the command lines are split into words, never expanded as patterns
cd "$(dirname "$0")/.."
rounds=${1:-20}
shift || true
bin=./build/bin
timer=$bin/velmar-proctime
if [ ! -x "$timer" ]; then
    echo "bench/process.sh: $timer is missing (configure with -DVELMAR_BENCH=ON and build)" >&2
    exit 2
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export VELMAR_SIM_TIMESCALE=0 VELMAR_PASSWORD=zhc-admin
source bench/cases.sh
for f in "${families[@]}"; do "$bin/velmar-sim" --store "$dir/$f/chassis.db" create --family "$f" >/dev/null; done

# The cases: a name, the most its ratio may be, its store (FRESH: a new one for every run, in the family's
# directory), its reference's command line and its own. @ALT@ is 700 and 701 in turn, so that every run of the
# write changes the value.
names=() limits=() stores=() refs=() lines=() reports=()
add() { names+=("$1"); limits+=("$2"); stores+=("$3"); refs+=("$4"); lines+=("$5"); reports+=("${6:-}"); }
if [ $# -gt 0 ]; then
    add "velmar $*" "" "$dir/blade/chassis.db" /bin/true "$bin/velmar $*"
else
    for f in "${families[@]}"; do
        store=$dir/$f/chassis.db
        for words in "${report_lines[@]}"; do
            limit=3
            [ "$words" = zuldump ] && limit=5 # thirteen sections
            add "$f: velmar $words" "$limit" "$store" /bin/true "$bin/velmar $words" report
        done
        add "$f: velmar config -g cfgSessionManagement (a write)" 3.5 "$store" /bin/true \
            "$bin/velmar $write_line"
        add "$f: velmar-remote $remote_line" 8 "$store" /bin/true "$bin/velmar-remote $remote_line"
        add "$f: first command (getsysinfo) on a missing store" 4 "FRESH$dir/$f" "$bin/velmar getsysinfo" \
            "$bin/velmar getsysinfo"
    done
fi

fresh=0 alt=0 took=0 rc=0
time_line() { # time_line STORE LINE: the microseconds of one run into took, its exit status into rc
    local store=$1 line=${2//@ALT@/$((700 + alt % 2))} fresh_dir=""
    if [[ $store == FRESH* ]]; then
        fresh=$((fresh + 1))
        fresh_dir=${store#FRESH}/fresh$fresh
        store=$fresh_dir/chassis.db
    fi
    [[ $2 == *@ALT@* ]] && alt=$((alt + 1))
    set +e
    took=$(VELMAR_SIM_STORE=$store $timer $line)
    rc=$?
    set -e
    [ -n "$fresh_dir" ] && rm -rf "$fresh_dir"
    return 0
}
reference_store() { # the store a case's reference runs on: the family's own store for a fresh-store case
    if [[ $1 == FRESH* ]]; then echo "${1#FRESH}/chassis.db"; else echo "$1"; fi
}

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
# A first run of every case warms the page cache and tells which reports a family does not offer.
declare -A offered
for ((c = 0; c < ${#names[@]}; c++)); do
    time_line "${stores[$c]}" "${lines[$c]}"
    if [ "$rc" -eq 0 ]; then
        offered[$c]=1
    elif [ -n "${reports[$c]}" ]; then
        offered[$c]=0
    else
        echo "bench/process.sh: '${names[$c]}' exits $rc" >&2
        exit 2
    fi
done
declare -A times ref_times ratios
for ((r = 0; r < rounds; r++)); do
    for ((c = 0; c < ${#names[@]}; c++)); do
        [ "${offered[$c]}" = 1 ] || continue
        time_line "$(reference_store "${stores[$c]}")" "${refs[$c]}"
        ref=$took
        time_line "${stores[$c]}" "${lines[$c]}"
        if [ "$rc" -ne 0 ]; then
            echo "bench/process.sh: '${names[$c]}' exits $rc in round $r" >&2
            exit 2
        fi
        times[$c]+="$took "
        ref_times[$c]+="$ref "
        ratios[$c]+="$(awk -v a="$took" -v b="$ref" 'BEGIN { printf "%.4f", a / b }') "
    done
done
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

median() { tr ' ' '\n' <<<"$1" | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "load average at the start: $load_start (1, 5 and 15 minutes)"
printf '%-58s %10s %12s %7s %6s\n' "process ($rounds rounds, each after its reference)" "median us" "reference us" "ratio" "limit"
over=0
for ((c = 0; c < ${#names[@]}; c++)); do
    if [ "${offered[$c]}" != 1 ]; then
        printf '%-58s %s\n' "${names[$c]}" "(not offered on this family)"
        continue
    fi
    ratio=$(median "${ratios[$c]}")
    verdict="" limit=${limits[$c]}
    if [ -n "$limit" ]; then
        verdict=$(awk -v r="$ratio" -v l="$limit" 'BEGIN { print (r <= l) ? "ok" : "OVER" }')
        [ "$verdict" = OVER ] && over=1
    fi
    ref_name=/bin/true
    [[ ${stores[$c]} == FRESH* ]] && ref_name="on a store that exists"
    printf '%-58s %10.0f %12.0f %7.2f %6s  %s  (reference: %s)\n' "${names[$c]}" "$(median "${times[$c]}")" \
        "$(median "${ref_times[$c]}")" "$ratio" "$limit" "$verdict" "$ref_name"
done
echo "load average at the end: $load_end"
exit "$over"
