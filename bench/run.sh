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
# The real-size set (grown from the sample by make_tables) and workloads drawn from its codes.
mkdir -p "$data/realsize"
for method in APC NAC EM ACC PCC NCC NRD; do
  # The sample's workloads, and their CSV form for tessel group --csv.
  file=$data/$method.jsonl
  if [ ! -s "$file" ] || [ ! -s "$data/$method.csv" ] || \
     [ "$build/bench/make_workload" -nt "$file" ]; then
    echo "making $file and $method.csv (${counts[$method]} spells)"
    "$build/bench/make_workload" --method "$method" --count "${counts[$method]}" --seed 2019 \
      --data "$build/sample/" -o "$file" --csv "$data/$method.csv"
  fi
  # The same shapes drawn from the real-size set's codes.
  file=$data/realsize/$method.jsonl
  if [ ! -s "$file" ] || [ "$build/bench/make_workload" -nt "$file" ] ||
     [ "$build/realsize/ValidationLists.csv.enc" -nt "$file" ]; then
    echo "making $file (${counts[$method]} spells)"
    "$build/bench/make_workload" --method "$method" --count "${counts[$method]}" --seed 2019 \
      --data "$build/realsize/" -o "$file"
  fi
done
exec "$build/bench/grouping_bench" --workloads="$data" "$@"
