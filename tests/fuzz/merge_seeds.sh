#!/usr/bin/env bash
# Merges the seeds of a fuzz target into its corpus (libFuzzer's -merge=1 copies only the inputs that add
# coverage); inputs already in the corpus stay. Nothing is done when the seeds are those of the last merge.
# With more than one job the seeds are first merged in groups at once, one process per group, each group made
# of whole rows (a seed's name begins "r<row>-": the inputs of one row share most of their coverage, so what
# the groups keep is little more than the corpus needs), and what the groups kept is then merged into the
# corpus. A seed that crashes the target or times out fails the merge; its input is left beside the corpus.
#   merge_seeds.sh <fuzz program> <seed directory> <corpus directory> [jobs]
set -euo pipefail
target=$1 seeds=$2 corpus=$3 jobs=${4:-1}
digest=$( (cd "$seeds" && find . -type f -print0 | sort -z | xargs -0 -r sha1sum) | sha1sum | cut -d' ' -f1)
mark=$corpus.seeds
if [ -d "$corpus" ] && [ -f "$mark" ] && [ "$(cat "$mark")" = "$digest" ]; then exit 0; fi
mkdir -p "$corpus"
work=$(mktemp -d "$corpus.merge-XXXXXX")
trap 'rm -rf "$work"' EXIT

merge() { # <log> <corpus> <directories to merge in>...
  local log=$1
  shift
  if ! "$target" -merge=1 -timeout=20 -rss_limit_mb=4096 -artifact_prefix="$corpus-" "$@" >"$log" 2>&1 ||
    grep -q -E "MERGE-OUTER: attempt [2-9]|ERROR: (libFuzzer|AddressSanitizer|UndefinedBehaviorSanitizer)|runtime error:" "$log"; then
    tail -60 "$log" >&2
    echo "merging the seeds of $(basename "$target") failed: a seed crashes or times out (inputs: $corpus-*)" >&2
    return 1
  fi
}

count=$(find "$seeds" -type f | wc -l)
if [ "$jobs" -le 1 ] || [ "$count" -lt 1000 ]; then
  merge "$work/log" "$corpus" "$seeds"
else
  (cd "$seeds" && find . -type f -printf '%f\n') |
    awk -v j="$jobs" -v w="$work" '{ g = /^r[0-9]+-/ ? substr($0, 2, index($0, "-") - 2) + 0 : 0; print > (w "/list-" g % j) }'
  pids=()
  for list in "$work"/list-*; do
    k=${list##*-}
    mkdir "$work/in-$k" "$work/out-$k"
    (cd "$seeds" && xargs -a "$list" -d '\n' ln -t "$work/in-$k" --)
    merge "$work/log-$k" "$work/out-$k" "$work/in-$k" &
    pids+=($!)
  done
  failed=0
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
  [ "$failed" -eq 0 ]
  merge "$work/log" "$corpus" "$work"/out-*
fi
grep -h "MERGE-OUTER: [0-9]* new files" "$work/log" | sed "s|^|$(basename "$corpus"): |"
echo "$digest" >"$mark"
