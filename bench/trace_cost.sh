#!/usr/bin/env bash
# Measures what the decision trace costs (bench/trace_cost_bench.cc) on 20,000 generated
# requests of each method. Usage: bench/trace_cost.sh [BUILD_DIR] [trace_cost_bench flags...]
set -euo pipefail
build=${1:-build}
shift || true
data=$build/bench-data-trace
mkdir -p "$data"
for method in APC NAC EM ACC PCC NCC NRD; do
  file=$data/$method.jsonl
  if [ ! -s "$file" ] || [ "$build/bench/make_workload" -nt "$file" ]; then
    "$build/bench/make_workload" --method "$method" --count 20000 --seed 2019 \
      --data "$build/sample/" -o "$file"
  fi
done
exec "$build/bench/trace_cost_bench" --workloads="$data" "$@"
