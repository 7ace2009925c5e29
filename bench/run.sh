#!/usr/bin/env bash
# Makes the benchmark workloads (once, and again when make_workload changes) and runs the
# grouping benchmarks. Usage: bench/run.sh [BUILD_DIR] [grouping_bench flags...]
set -euo pipefail
build=${1:-build}
shift || true
data=$build/bench-data
mkdir -p "$data"

# A year-like mix of sizes: many admitted spells and attendances, fewer critical care stays.
declare -A counts=([APC]=200000 [NAC]=200000 [EM]=200000 [ACC]=50000 [PCC]=20000 [NCC]=20000
                   [NRD]=50000)
for method in APC NAC EM ACC PCC NCC NRD; do
  file=$data/$method.jsonl
  if [ ! -s "$file" ] || [ ! -s "$data/$method.csv" ] || \
     [ "$build/bench/make_workload" -nt "$file" ]; then
    echo "making $file and $method.csv (${counts[$method]} spells)"
    "$build/bench/make_workload" --method "$method" --count "${counts[$method]}" --seed 2019 \
      --data "$build/sample/" -o "$file" --csv "$data/$method.csv"
  fi
done
exec "$build/bench/grouping_bench" --workloads="$data" "$@"
