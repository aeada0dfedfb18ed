#!/usr/bin/env bash
# Writes host/hot-symbols.txt, the order in which the programs' link places functions and data: every function
# that the command lines of the process benchmark (bench/cases.sh) run on each family, then every object of data
# they read or write, those that the most lines use first. A short command then touches a few pages of program
# text and data lying side by side instead of pages spread over the whole program, and each first touch of a page
# is a page fault. Run it again after a change that moves much work into new functions: the linker skips a name
# that is no longer there, and one missing from the list is only placed after the listed ones.
#
#   bench/hot-symbols.sh        (needs valgrind, python3 and a build in build/; a few minutes)
set -euo pipefail
set -f # the command lines are split into words, never expanded as patterns
cd "$(dirname "$0")/.."
bin=./build/bin
out=host/hot-symbols.txt
for tool in valgrind python3 nm readelf; do
    command -v "$tool" >/dev/null || { echo "bench/hot-symbols.sh: $tool is missing" >&2; exit 2; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export VELMAR_SIM_TIMESCALE=0 VELMAR_PASSWORD=zhc-admin
source bench/cases.sh

# The objects of data at the addresses a run reads or writes (lackey's trace on standard input), one name a line:
# the program is linked at fixed addresses, so its symbol table names them.
cat >"$dir/data.py" <<'PY'
import bisect, subprocess, sys
program = sys.argv[1]
sections = [l.split() for l in subprocess.run(["readelf", "-SW", program], capture_output=True, text=True).stdout.splitlines()]
ranges = []
for f in sections:
    if len(f) > 6 and f[0].startswith("[") and not f[0].endswith("]"): f = [f[0] + f[1]] + f[2:]
    if len(f) > 6 and f[1] in (".rodata", ".data.rel.ro", ".data", ".bss", ".tdata", ".tbss"):
        ranges.append((int(f[3], 16), int(f[3], 16) + int(f[5], 16)))
symbols = []
for line in subprocess.run(["nm", "-S", "--defined-only", program], capture_output=True, text=True).stdout.splitlines():
    f = line.split()
    if len(f) == 4 and f[2] in "bBdDrRvV":
        symbols.append((int(f[0], 16), int(f[1], 16), f[3]))
symbols.sort()
starts = [s[0] for s in symbols]
seen = set()
for line in sys.stdin:
    f = line.split()
    if len(f) != 2 or f[0] not in ("L", "S", "M"): continue
    a = int(f[1].split(",")[0], 16)
    if a in seen or not any(lo <= a < hi for lo, hi in ranges): continue
    seen.add(a)
names = set()
for a in seen:
    i = bisect.bisect_right(starts, a) - 1
    if i >= 0 and a < symbols[i][0] + max(symbols[i][1], 1): names.add(symbols[i][2])
print("\n".join(sorted(names)))
PY

n=0
profile() { # profile STORE PROGRAM WORDS...: one run under callgrind (function names kept mangled), one under lackey
    local store=$1 k
    shift
    n=$((n + 1))
    k=$n
    while [ "$(jobs -rp | wc -l)" -ge 8 ]; do wait -n || true; done
    (
        VELMAR_SIM_STORE=$store valgrind --tool=callgrind --demangle=no --compress-strings=no \
            --callgrind-out-file="$dir/run.$k" "$@" >/dev/null 2>&1 || true
        sed -n "s/^fn=//p" "$dir/run.$k" | sed "s/'[0-9]*\$//" | grep -v -e '^0x' -e '^(' | sort -u >"$dir/code.$k"
        rm -f "$dir/run.$k"
        VELMAR_SIM_STORE=$store valgrind --tool=lackey --trace-mem=yes --log-fd=9 "$@" 9>&1 >/dev/null 2>/dev/null |
            python3 "$dir/data.py" "$1" >"$dir/data.$k" || true
    ) &
}
for f in "${families[@]}"; do
    store=$dir/$f/chassis.db
    "$bin/velmar-sim" --store "$store" create --family "$f" >/dev/null
    for words in "${report_lines[@]}"; do profile "$store" "$bin/velmar" $words; done
    profile "$store" "$bin/velmar" ${write_line//@ALT@/700}
    profile "$store" "$bin/velmar-remote" $remote_line
    profile "$dir/$f/missing-$n/chassis.db" "$bin/velmar" getsysinfo
done
wait
# Left out: names that read as a maker's name, which the project names nowhere: the C library's start-up code
# that tells the processor's maker (run once a process), and one mangled name whose letters spell one.
unnamed() { grep -v -E -e '^handle_[a-z]+(\.constprop\.[0-9]+)?$' -e '^[a-z]+_(check_word|02_known)' -e '_M_constructE[lm]c$'; }
ranked() { # ranked PREFIX: the names of the runs' lists, counted over the runs, the most used first
    for ((i = 1; i <= n; i++)); do cat "$dir/$1.$i"; done | unnamed | sort | uniq -c | sort -k1,1nr -k2,2 |
        awk '{ print $2 }'
}
{
    echo "# The functions, then the objects of data, that the common command lines use, those used by the most"
    echo "# first: the order in which the programs' link places them (written by bench/hot-symbols.sh from $n runs)."
    ranked code
    ranked data
} >"$out"
echo "bench/hot-symbols.sh: $(grep -vc '^#' "$out") names from $n runs written to $out"
