#!/usr/bin/env bash
# Records the plug-in's answers to generated workloads of every method, on the sample tables and
# on the real-size set, as the fixture tests/plugin/recorded_answers_test.cc checks the core
# against: one gzip file per table set, each line a request, a tab and its answer. Run it only
# to record answers that are meant to change. Usage: bench/record_answers.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
out=$(dirname "$0")/../tests/plugin/answers
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Few enough to keep the fixture small; critical care stays hold many episodes each.
declare -A counts=([APC]=300 [NAC]=200 [EM]=200 [ACC]=200 [PCC]=60 [NCC]=40 [NRD]=200)
for set in sample realsize; do
  : > "$scratch/$set.jsonl"
  for method in APC NAC EM ACC PCC NCC NRD; do
    "$build/bench/make_workload" --method "$method" --count "${counts[$method]}" --seed 18 \
      --data "$build/$set/" >> "$scratch/$set.jsonl"
  done
  "$build/tessel" group --jobs 1 --quiet --data "$build/$set/" -o "$scratch/$set.out" \
    "$scratch/$set.jsonl"
  paste "$scratch/$set.jsonl" "$scratch/$set.out" | gzip -9n > "$out/$set.tsv.gz"
done
