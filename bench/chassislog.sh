#!/usr/bin/env bash
# Chassis-log views at scale, as whole processes: `bench/chassislog.sh [ROUNDS] [RECORDS]`.
#
# Two chassis get the same generated log (the registry's messages in turn, one a second), one of 1,000 records
# and one of RECORDS (default 1,000,000), seeded through `velmar-sim log bulk --count`. Every view of
# `velmar chassislog view` then runs on both, round after round and side by side; printed per view: the
# median wall-clock time on each log and the ratio of the large log's to the small one's (at most 3).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
large=${2:-1000000}
bin=./build/bin
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export VELMAR_SIM_TIMESCALE=0
start=$(( $(date +%s) - 2 * large ))
local_time() { date -d "@$1" '+%Y-%m-%d %H:%M:%S'; }

seed() { # seed STORE RECORDS: a chassis whose log holds RECORDS generated records
    "$bin/velmar-sim" --store "$1" create >/dev/null
    "$bin/velmar-sim" --store "$1" set fact retention chassisLog capacity $(( 2 * $2 ))
    "$bin/velmar-sim" --store "$1" log clear
    local s=$EPOCHREALTIME
    "$bin/velmar-sim" --store "$1" log bulk --count "$2" --start "$start" --step 1 >/dev/null
    local e=$EPOCHREALTIME
    printf 'seeded %d records in %.1f s\n' "$2" "$(awk -v a="${s/./}" -v b="${e/./}" 'BEGIN { print (b - a) / 1e6 }')"
}
seed "$dir/small.db" 1000
seed "$dir/large.db" "$large"

# The views: a name and the words after "chassislog view"; @MID@ is the middle record's time, @SEQ@ its
# sequence number, @MIDEND@ 49 seconds after the middle, each taken for the log at hand.
names=() views=()
add() { names+=("$1"); views+=("$2"); }
add "newest records" ""
add "by category (-c audit)" "-c audit"
add "by severity (-s critical)" "-s critical"
add "by sub-category (-b fan)" "-b fan"
add "sequence range (-q middle)" "-q @SEQ@"
add "time window (-r middle -e middle+49s)" "-r @MID@ -e @MIDEND@"
add "from a time (-r middle)" "-r @MID@"
add "up to a time (-e middle)" "-e @MID@"
add "nothing matches (-b nosuch)" "-b nosuch"
add "nothing matches (-c audit -s critical)" "-c audit -s critical"
add "nothing matches (time window before the log)" "-r @EARLY@ -e @EARLYEND@"

words_for() { # words_for VIEW STORE RECORDS: the view's words for the log of RECORDS records in STORE
    local v=$1 n=$3 mid=$(( start + $3 / 2 )) range first last
    range=$(VELMAR_SIM_STORE=$2 "$bin/velmar" chassislog view -i)
    first=$(sed -n 's/^Start = \([0-9]*\), End = \([0-9]*\).*/\1/p' <<<"$range")
    last=$(sed -n 's/^Start = \([0-9]*\), End = \([0-9]*\).*/\2/p' <<<"$range")
    v=${v//@SEQ@/$(( (first + last) / 2 ))}
    v=${v//@MIDEND@/\"$(local_time $(( mid + 49 )))\"}
    v=${v//@MID@/\"$(local_time "$mid")\"}
    v=${v//@EARLYEND@/\"$(local_time $(( start - 1000 )))\"}
    v=${v//@EARLY@/\"$(local_time $(( start - 100000 )))\"}
    echo "$v"
}

declare -A samples
took=0
run_view() { # run_view STORE WORDS: one process, its microseconds into took
    local s e
    s=$EPOCHREALTIME
    eval "VELMAR_SIM_STORE=$1 $bin/velmar chassislog view $2" >/dev/null
    e=$EPOCHREALTIME
    took=$(( ${e/./} - ${s/./} ))
}

for ((v = 0; v < ${#names[@]}; v++)); do
    small[$v]=$(words_for "${views[$v]}" "$dir/small.db" 1000)
    big[$v]=$(words_for "${views[$v]}" "$dir/large.db" "$large")
    run_view "$dir/small.db" "${small[$v]}" # warm the page cache
    run_view "$dir/large.db" "${big[$v]}"
done
for ((r = 0; r < rounds; r++)); do
    for ((v = 0; v < ${#names[@]}; v++)); do
        run_view "$dir/small.db" "${small[$v]}"
        samples[s$v]+="$took "
        run_view "$dir/large.db" "${big[$v]}"
        samples[l$v]+="$took "
    done
done

median() { tr ' ' '\n' <<<"$1" | grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
printf '%-46s %12s %12s %7s %6s\n' "chassislog view ($rounds rounds)" "1,000 us" "$large us" "ratio" "limit"
for ((v = 0; v < ${#names[@]}; v++)); do
    a=$(median "${samples[s$v]}") b=$(median "${samples[l$v]}")
    ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", b / a }')
    verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 3) ? "ok" : "OVER" }')
    printf '%-46s %12d %12d %7s %6s  %s\n' "${names[$v]}" "$a" "$b" "$ratio" 3 "$verdict"
done
