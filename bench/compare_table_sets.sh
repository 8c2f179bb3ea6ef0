#!/usr/bin/env bash
# The impact of a table release measured both ways, side by side in one run on the same generated
# activity (at least EPISODES episodes across the seven modes, default one million), as CSV and as
# JSON lines: two "marrowby group" runs (the demo tables, and a release whose gastritis trigger row
# gives FD05Z) and the "marrowby compare" of their outputs, against one
# "marrowby compare --data DEMO --data RELEASE INPUT", all at the same number of threads (all
# cores), wall seconds of whole commands. Each is run ROUNDS times (default 3), taking turns, and
# the medians are shown with the ratio one pass / (two runs + compare). The changes files of both
# ways must be the same.
#   bench/compare_table_sets.sh [EPISODES] [BUILD_FOLDER] [ROUNDS]
# Needs a built tree (the marrowby command, the demo tables, bench_generate_activity).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
episodes="${1:-1000000}"
build="$(cd "${2:-$root/build}" && pwd)"
rounds="${3:-3}"
marrowby="$build/tools/marrowby/marrowby"
demo="$build/data/demo"
cores="$(nproc 2>/dev/null || echo 1)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$build/bench/bench_generate_activity" "$episodes" "$work/activity.jsonl" "$root/data/demo/requests" \
  --csv "$work/activity.csv" >/dev/null
mkdir "$work/release"
cp "$demo"/*.csv.enc "$work/release/"
sed 's/^Core1,ICD,K297,Always,FD05B,/Core1,ICD,K297,Always,FD05Z,/' "$root/data/demo/TriggerAndRulesToHrg.csv" \
  > "$work/triggers.csv"
"$marrowby" tables encrypt "$work/triggers.csv" "$work/release/TriggerAndRulesToHrg.csv.enc"
echo "input: $(du -h "$work/activity.csv" | cut -f1) of CSV, $(du -h "$work/activity.jsonl" | cut -f1) of JSON lines; $cores threads"

seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || [ $? -eq 1 ]
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for format in csv jsonl; do
  input="$work/activity.$format"
  twoRuns=() onePass=()
  for ((round = 1; round <= rounds; ++round)); do
    a=$(seconds "$marrowby" group --data "$demo" "$input" -o "$work/old.$format" --jobs "$cores")
    b=$(seconds "$marrowby" group --data "$work/release" "$input" -o "$work/new.$format" --jobs "$cores")
    c=$(seconds "$marrowby" compare "$work/old.$format" "$work/new.$format" -o "$work/changes-two-runs.csv")
    d=$(seconds "$marrowby" compare --data "$demo" --data "$work/release" "$input" -o "$work/changes-one-pass.csv" \
      --jobs "$cores")
    twoRuns+=("$(echo "$a + $b + $c" | bc)")
    onePass+=("$d")
    printf '  %-5s round %d: group %.3f s + group %.3f s + compare %.3f s; compare --data %.3f s\n' \
      "$format" "$round" "$a" "$b" "$c" "$d"
  done
  cmp -s "$work/changes-two-runs.csv" "$work/changes-one-pass.csv" || { echo "the changes files differ" >&2; exit 1; }
  m2=$(median "${twoRuns[@]}")
  m1=$(median "${onePass[@]}")
  printf '%-5s two runs + compare %.3f s, compare --data %.3f s: ratio %.2f (medians)\n' \
    "$format" "$m2" "$m1" "$(echo "$m1 / $m2" | bc -l)"
done
