#!/usr/bin/env bash
# Runs grouping_bench on two builds in turns, several rounds, and prints each run's summary line
# of a method (group and floor, sample and real size) with the machine's load: on a shared
# machine one pair of runs says little, and the cost as a multiple of the floor, measured in the
# same run, is steadier than the rates. Both builds read the workloads of the first.
# Usage: bench/turns.sh OLD_BUILD NEW_BUILD [METHOD] [ROUNDS]   (REQUESTS=N, CPU=N to pin)
set -euo pipefail
old=$1
new=$2
method=${3:-APC}
rounds=${4:-6}
bench=$new/bench/grouping_bench
pin=()
[ -n "${CPU:-}" ] && pin=(taskset -c "$CPU")
echo "build  method floor/s group/s x-floor mallocs | real-group/s x-floor mallocs | real/sample"
for round in $(seq "$rounds"); do
  for build in "$old" "$new"; do
    name=old
    [ "$build" = "$new" ] && name=new
    line=$("${pin[@]}" "$bench" --workloads="$old/bench-data" --build="$build" \
      --benchmark_filter="^(realsize/)?(floor|group)/$method\$" --benchmark_repetitions=3 \
      --requests="${REQUESTS:-20000}" 2>&1 | grep -E "^  $method " || true)
    echo "$name $line | load $(cut -d' ' -f1 /proc/loadavg)"
  done
done
