#!/usr/bin/env bash
# Writes host/hot-symbols.txt, the order in which the programs' link places functions: every function that the
# command lines of the process benchmark (bench/cases.sh) run on each family, those that the most lines run
# first. A short command then touches a few pages of program text lying side by side instead of pages spread
# over the whole program, and each first touch of a page is a page fault. Run it again after a change that moves
# much work into new functions: the linker skips a name that is no longer there, and a function missing from the
# list is only placed after the listed ones.
#
#   bench/hot-symbols.sh        (needs valgrind and a build in build/)
set -euo pipefail
set -f # the command lines are split into words, never expanded as patterns
cd "$(dirname "$0")/.."
bin=./build/bin
out=host/hot-symbols.txt
command -v valgrind >/dev/null || { echo "bench/hot-symbols.sh: valgrind is missing" >&2; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export VELMAR_SIM_TIMESCALE=0 VELMAR_PASSWORD=zhc-admin
source bench/cases.sh
n=0
profile() { # profile STORE PROGRAM WORDS...: one run under callgrind, its function names kept mangled
    local store=$1
    shift
    n=$((n + 1))
    VELMAR_SIM_STORE=$store valgrind --tool=callgrind --demangle=no --compress-strings=no \
        --callgrind-out-file="$dir/run.$n" "$@" >/dev/null 2>&1 || true
}
for f in "${families[@]}"; do
    store=$dir/$f/chassis.db
    "$bin/velmar-sim" --store "$store" create --family "$f" >/dev/null
    for words in "${report_lines[@]}"; do profile "$store" "$bin/velmar" $words; done
    profile "$store" "$bin/velmar" ${write_line//@ALT@/700}
    profile "$store" "$bin/velmar-remote" $remote_line
    profile "$dir/$f/missing/chassis.db" "$bin/velmar" getsysinfo
done
{
    echo "# The functions the common command lines run, those run by the most first: the order in which the"
    echo "# programs' link places them (written by bench/hot-symbols.sh from $n profiled runs)."
    # Each run's names once (a recursive call's name carries a suffix), counted over the runs; names that the
    # profiler could not resolve (an address) left out.
    for ((i = 1; i <= n; i++)); do sed -n "s/^fn=//p" "$dir/run.$i" | sed "s/'[0-9]*\$//" | sort -u; done |
        grep -v -e '^0x' -e '^(' | sort | uniq -c | sort -k1,1nr -k2,2 | awk '{ print $2 }'
} >"$out"
echo "bench/hot-symbols.sh: $(grep -vc '^#' "$out") functions from $n runs written to $out"
