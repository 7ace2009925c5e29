#!/usr/bin/env bash
# Runs the fuzz targets built in BUILD for SECONDS each and fails when any of them finds a
# crash, a sanitizer report, a leak, a wrong answer or a hang.
#   fuzz/run_fuzzers.sh BUILD SECONDS [TARGET...]
# The seed corpora are made afresh from examples/*.jsonl (one request per seed) and the sample
# tables; what a run learns is kept in BUILD/fuzz-corpus/<target>, so a later run starts from
# there. A failing input lands in BUILD/fuzz-artifacts/ and is replayed with
#   BUILD/fuzz/<target> BUILD/fuzz-artifacts/<file>
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  targets=(process_fuzzer tables_fuzzer traced_fuzzer group_lines_fuzzer csv_fuzzer
           group_run_fuzzer plain_json_fuzzer compact_scan_fuzzer)

seeds=$build/fuzz-seeds
corpus=$build/fuzz-corpus
artifacts=$build/fuzz-artifacts
logs=$build/fuzz-logs
rm -rf "$seeds"
mkdir -p "$seeds"/{process_fuzzer,tables_fuzzer,traced_fuzzer,group_lines_fuzzer,csv_fuzzer} \
  "$seeds"/group_run_fuzzer "$seeds"/plain_json_fuzzer "$seeds"/compact_scan_fuzzer \
  "$artifacts" "$logs"

byte() { printf "\\x$(printf %02x "$1")"; }

# CS_Process: two capacity bytes, then one example request: a large buffer, the smallest
# accepted one, and one just below it.
n=0
for file in "$root"/examples/*.jsonl; do
  while IFS= read -r line || [ -n "$line" ]; do
    [ -n "$line" ] || continue
    n=$((n + 1))
    { byte 255; byte 255; printf '%s' "$line"; } >"$seeds/process_fuzzer/request-$n"
    { byte 0; byte 1; printf '%s' "$line"; } >"$seeds/process_fuzzer/request-$n-256"
    { byte 255; byte 0; printf '%s' "$line"; } >"$seeds/process_fuzzer/request-$n-255"
    # The traced path: a trace buffer that holds the whole trace, and one that cuts it.
    { byte 255; byte 255; printf '%s' "$line"; } >"$seeds/traced_fuzzer/request-$n"
    { byte 100; byte 0; printf '%s' "$line"; } >"$seeds/traced_fuzzer/request-$n-100"
    # The plain reader: no guesses, and guesses of names seen before.
    { byte 0; printf '%s' "$line"; } >"$seeds/plain_json_fuzzer/request-$n"
    { byte 3; printf '%s' "$line"; } >"$seeds/plain_json_fuzzer/request-$n-guessed"
    # The compact readers: a request, for its group.
    printf '%s' "$line" >"$seeds/compact_scan_fuzzer/request-$n"
  done <"$file"
done

# The compact readers: each answer kept of the example requests, as the plug-in wrote it.
n=0
for file in "$root"/tests/tools/example_answers/*.jsonl; do
  while IFS= read -r line || [ -n "$line" ]; do
    [ -n "$line" ] || continue
    n=$((n + 1))
    printf '%s' "$line" >"$seeds/compact_scan_fuzzer/answer-$n"
  done <"$file"
done

# Tables: each sample table alone, as plain text (enciphered by the target) and as file bytes,
# and all six at once.
# The six names, in load order, from where they are defined.
mapfile -t tables < <(sed -n 's/^    {"\([A-Za-z]*\)", k[A-Za-z]*Dialect, .*/\1/p' \
  "$root/src/tablefile/table_files.h")
[ "${#tables[@]}" -eq 6 ] || { echo "cannot read the table names" >&2; exit 1; }
all="$seeds/tables_fuzzer/all-plain"
byte $((0x80 | 6)) >"$all"
for i in "${!tables[@]}"; do
  t=${tables[$i]}
  { byte $((0x80 | i)); cat "$build/sample-plain/$t.csv"; } >"$seeds/tables_fuzzer/$t-plain"
  { byte "$i"; cat "$build/sample/$t.csv.enc"; } >"$seeds/tables_fuzzer/$t-enciphered"
  [ "$i" -eq 0 ] || printf '\n--8<--\n' >>"$all"
  cat "$build/sample-plain/$t.csv" >>"$all"
done

# The sample rules with every clause given one rule type, for each type: the sample rules use
# only a few types, and the others are far from them in bytes.
for type in DataItemInList NestedDataItemInList DGVPInList NestedDGVPInList True SumListValues \
            SumDistinctValues RelDataItemInList AllDataItemInList NextDataItemInList; do
  { byte $((0x80 | 2)); awk -F, -v OFS=, -v type="$type" 'NF == 7 { $2 = type } { print }' \
      "$build/sample-plain/RuleDefs.csv"; } >"$seeds/tables_fuzzer/RuleDefs-all-$type"
done

# Line reading: each example file, read from a file and from standard input; all of them as
# separate files; and a few long-line shapes around the reader's block size.
joined="$seeds/group_lines_fuzzer/all-files"
byte 0 >"$joined"
first=1
for file in "$root"/examples/*.jsonl; do
  name=$(basename "$file" .jsonl)
  { byte 0; cat "$file"; } >"$seeds/group_lines_fuzzer/$name"
  { byte 2; cat "$file"; } >"$seeds/group_lines_fuzzer/$name-stdin"
  [ $first -eq 1 ] || printf '\xff\xfe' >>"$joined"
  first=0
  cat "$file" >>"$joined"
done
{ byte 1; byte 1; byte 0; byte 1; byte 255; byte 0xC1; byte 1; byte 0x82; byte 0; } \
  >"$seeds/group_lines_fuzzer/long-lines"

# CSV extracts: each example extract with its method and key (flag byte: method index << 2,
# 0x20 for the key, 0x40 for an order column), read in blocks of 7 and of 64 bytes, and the
# same with ';' and tab as the delimiter.
declare -A csv_flags=([apc]=$((0x60)) [nac]=$((1 << 2 | 0x20)) [em]=$((2 << 2 | 0x20))
                      [acc]=$((3 << 2 | 0x20)) [ncc]=$((4 << 2 | 0x60)) [pcc]=$((5 << 2 | 0x60))
                      [renal]=$((6 << 2 | 0x20)))
for file in "$root"/examples/*.csv; do
  name=$(basename "$file" .csv)
  flags=${csv_flags[$name]:-0}
  { byte "$flags"; byte 4; cat "$file"; } >"$seeds/csv_fuzzer/$name"
  { byte "$flags"; byte 61; cat "$file"; } >"$seeds/csv_fuzzer/$name-64"
  { byte $((flags | 1)); byte 4; tr ',' ';' <"$file"; } >"$seeds/csv_fuzzer/$name-semicolon"
  { byte $((flags | 3)); byte 61; tr ',' '\t' <"$file"; } >"$seeds/csv_fuzzer/$name-tab"
done

# A grouping run: each example file as its lines, all of them at once, lines deeply nested
# and holding a NUL, and runs of shapes that cross the batches' limits of lines and bytes.
all_requests="$seeds/group_run_fuzzer/all-examples"
byte 0 >"$all_requests"
for file in "$root"/examples/*.jsonl; do
  { byte 0; cat "$file"; } >"$seeds/group_run_fuzzer/$(basename "$file" .jsonl)"
  cat "$file" >>"$all_requests"
done
{ byte 2; printf '{"Group":"NRD","x":[[[[[[[[]]]]]]]]}\n{"Group":"EM"\0}\n[[{"a":{}}]]\n'; } \
  >"$seeds/group_run_fuzzer/nested-and-nul"
{ byte 1; byte 0; byte 255; byte 0; byte 1; byte 255; byte 0; byte 5; byte 200; byte 40;
  byte 2; byte 3; byte 0; byte 3; byte 1; byte 8; byte 4; byte 1; byte 8; } \
  >"$seeds/group_run_fuzzer/batch-limits"
{ byte 3; byte 10; byte 255; byte 255; byte 0; byte 255; byte 255; } \
  >"$seeds/group_run_fuzzer/long-lines-three-workers"

declare -A dictionary=([process_fuzzer]=request.dict [tables_fuzzer]=tables.dict
                       [traced_fuzzer]=request.dict
                       [group_lines_fuzzer]=group_lines.dict [csv_fuzzer]=csv.dict
                       [group_run_fuzzer]=request.dict [plain_json_fuzzer]=request.dict
                       [compact_scan_fuzzer]=answer.dict)
declare -A max_len=([process_fuzzer]=32768 [tables_fuzzer]=65536 [traced_fuzzer]=32768
                    [group_lines_fuzzer]=16384 [csv_fuzzer]=16384 [group_run_fuzzer]=16384
                    [plain_json_fuzzer]=16384 [compact_scan_fuzzer]=16384)

failed=()
for target in "${targets[@]}"; do
  mkdir -p "$corpus/$target"
  log=$logs/$target.log
  echo "== $target: ${seconds}s"
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 \
       -max_len="${max_len[$target]}" -dict="$root/fuzz/${dictionary[$target]}" \
       -artifact_prefix="$artifacts/$target-" -print_final_stats=1 \
       "$corpus/$target" "$seeds/$target" >"$log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$log" | sed 's/^/   /'
  else
    failed+=("$target")
    echo "   FAILED; the end of $log:"
    tail -n 60 "$log" | sed 's/^/   | /'
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]} (failing inputs in $artifacts)" >&2
  exit 1
fi
echo "fuzzing passed: ${targets[*]}"
