#!/usr/bin/env bash
# Cache misses per request, counted by callgrind's cache simulation where the processor's own
# counters cannot be read (perf stat says "not supported" on this machine's virtual cores):
# the first N requests of a method's workload, on the sample and on the real-size set, through
# `tessel group --jobs 1`, only CS_Process counted. Deterministic, so two builds compare exactly;
# the last level is simulated at one core's second-level size unless LL=bytes says otherwise.
# Usage: bench/cache_misses.sh [BUILD_DIR] [METHOD] [N]   (after bench/run.sh made the workloads)
set -euo pipefail
build=${1:-build}
method=${2:-APC}
count=${3:-1500}
last_level=${LL:-1048576}
data=$build/bench-data
command -v valgrind >/dev/null || { echo "cache_misses.sh: needs valgrind" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '%-9s %12s %10s %10s\n' tables instructions "D1 misses" "LL misses"
for set in sample realsize; do
  workload=$data/$method.jsonl
  [ "$set" = realsize ] && workload=$data/realsize/$method.jsonl
  head -n "$count" "$workload" > "$scratch/requests.jsonl"
  lines=$(wc -l < "$scratch/requests.jsonl")
  valgrind --tool=callgrind --cache-sim=yes --D1=49152,12,64 --LL="$last_level",16,64 \
    --toggle-collect=CS_Process --callgrind-out-file="$scratch/out" \
    "$build/tessel" group --jobs 1 --quiet --data "$build/$set/" -o /dev/null \
    "$scratch/requests.jsonl" > /dev/null 2>&1
  # The totals line: Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw, each with its share in brackets.
  callgrind_annotate "$scratch/out" 2>/dev/null | grep 'PROGRAM TOTALS' | tr -d ',' |
    awk -v set="$set" -v n="$lines" '{printf "%-9s %12.0f %10.1f %10.1f\n", set, $1 / n,
      ($9 + $11) / n, ($15 + $17) / n}'
done
echo "(per request, first $count requests of $method)"
