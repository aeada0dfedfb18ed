#!/usr/bin/env bash
# Chassis-log views at scale, as whole processes: `bench/chassislog.sh [ROUNDS] [RECORDS]`.
#
# Four chassis are seeded through `velmar-sim log bulk --count`: logs of 1,000 and of RECORDS (default 1,000,000)
# records, each once in time order (the registry's messages in turn, one a second) and once out of time order
# (nine tenths in time order, then a twentieth of older records, as a bulk load of an old log adds them, then a
# twentieth from a clock set back to the middle of the log). Every view of `velmar chassislog view` then runs on
# the small and the large log of each shape, round after round and side by side, each process timed from outside
# by the project's timer (velmar-proctime). Printed per view and shape: the median time on each log and the ratio
# of the large log's to the small one's (at most 3), with the load averages at the start and at the end.
#
# Exit status: 0 when every ratio is within its limit, 1 when one is beyond it, 2 when a view could not be run.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
large=${2:-1000000}
bin=./build/bin
timer=$bin/velmar-proctime
if [ ! -x "$timer" ]; then
    echo "bench/chassislog.sh: $timer is missing (configure with -DVELMAR_BENCH=ON and build)" >&2
    exit 2
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export VELMAR_SIM_TIMESCALE=0
start=$(( $(date +%s) - 2 * large ))
local_time() { date -d "@$1" '+%Y-%m-%d %H:%M:%S'; }

bulk() { # bulk STORE COUNT START: COUNT generated records, one a second from START
    [ "$2" -gt 0 ] || return 0
    "$bin/velmar-sim" --store "$1" log bulk --count "$2" --start "$3" --step 1 >/dev/null
}
seed() { # seed STORE RECORDS SHAPE: a chassis whose log holds RECORDS generated records (SHAPE: ordered, unordered)
    "$bin/velmar-sim" --store "$1" create >/dev/null
    "$bin/velmar-sim" --store "$1" set fact retention chassisLog capacity $(( 2 * $2 ))
    "$bin/velmar-sim" --store "$1" log clear
    local s=$EPOCHREALTIME twentieth=$(( $2 / 20 ))
    if [ "$3" = ordered ]; then
        bulk "$1" "$2" "$start"
    else
        bulk "$1" $(( $2 - 2 * twentieth )) "$start"
        bulk "$1" "$twentieth" $(( start - 4 * $2 ))
        bulk "$1" "$twentieth" $(( start + $2 * 9 / 20 ))
    fi
    local e=$EPOCHREALTIME
    printf 'seeded %d records (%s) in %.1f s\n' "$2" "$3" "$(awk -v a="${s/./}" -v b="${e/./}" 'BEGIN { print (b - a) / 1e6 }')"
}
shapes=(ordered unordered)
for shape in "${shapes[@]}"; do
    seed "$dir/small-$shape.db" 1000 "$shape"
    seed "$dir/large-$shape.db" "$large" "$shape"
done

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
    local v=$1 mid=$(( start + $3 / 2 )) range first last
    range=$(VELMAR_SIM_STORE=$2 "$bin/velmar" chassislog view -i)
    first=$(sed -n 's/^Start = \([0-9]*\), End = \([0-9]*\).*/\1/p' <<<"$range")
    last=$(sed -n 's/^Start = \([0-9]*\), End = \([0-9]*\).*/\2/p' <<<"$range")
    v=${v//@SEQ@/$(( (first + last) / 2 ))}
    v=${v//@MIDEND@/\"$(local_time $(( mid + 49 )))\"}
    v=${v//@MID@/\"$(local_time "$mid")\"}
    v=${v//@EARLYEND@/\"$(local_time $(( start - 10 * $3 - 1000 )))\"}
    v=${v//@EARLY@/\"$(local_time $(( start - 10 * $3 - 100000 )))\"}
    echo "$v"
}

declare -A samples words
took=0
run_view() { # run_view STORE WORDS: one process timed from outside, its microseconds into took
    local args rc
    eval "args=($2)"
    set +e
    took=$(VELMAR_SIM_STORE=$1 "$timer" "$bin/velmar" chassislog view "${args[@]}")
    rc=$?
    set -e
    if [ "$rc" -ne 0 ]; then
        echo "bench/chassislog.sh: chassislog view $2 exits $rc ($1)" >&2
        exit 2
    fi
}

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
for shape in "${shapes[@]}"; do
    for ((v = 0; v < ${#names[@]}; v++)); do
        words[s$shape$v]=$(words_for "${views[$v]}" "$dir/small-$shape.db" 1000)
        words[l$shape$v]=$(words_for "${views[$v]}" "$dir/large-$shape.db" "$large")
        run_view "$dir/small-$shape.db" "${words[s$shape$v]}" # warm the page cache
        run_view "$dir/large-$shape.db" "${words[l$shape$v]}"
    done
done
for ((r = 0; r < rounds; r++)); do
    for shape in "${shapes[@]}"; do
        for ((v = 0; v < ${#names[@]}; v++)); do
            run_view "$dir/small-$shape.db" "${words[s$shape$v]}"
            samples[s$shape$v]+="$took "
            run_view "$dir/large-$shape.db" "${words[l$shape$v]}"
            samples[l$shape$v]+="$took "
        done
    done
done
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

median() { tr ' ' '\n' <<<"$1" | grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
echo "load average at the start: $load_start (1, 5 and 15 minutes)"
over=0
for shape in "${shapes[@]}"; do
    printf '%-46s %12s %12s %7s %6s\n' "chassislog view, $shape ($rounds rounds)" "1,000 us" "$large us" "ratio" "limit"
    for ((v = 0; v < ${#names[@]}; v++)); do
        a=$(median "${samples[s$shape$v]}") b=$(median "${samples[l$shape$v]}")
        ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", b / a }')
        verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 3) ? "ok" : "OVER" }')
        [ "$verdict" = OVER ] && over=1
        printf '%-46s %12d %12d %7s %6s  %s\n' "${names[$v]}" "$a" "$b" "$ratio" 3 "$verdict"
    done
done
echo "load average at the end: $load_end"
exit "$over"
