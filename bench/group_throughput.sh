#!/usr/bin/env bash
# Throughput of "marrowby group" on a generated JSON-lines input (at least EPISODES episodes across
# the seven modes, default one million) at 1, 2, 4, ... threads up to the cores, side by side in
# one run with the plug-in's own CS_Process loop over the same requests held in memory (at one
# thread and at all cores; bench_process_loop --split interleaved shows what a strided split costs).
# Each thread count is run ROUNDS times (default 3), the counts taking turns, and the median rate
# is shown with the slowest and fastest: a one-thread rate alone can swing by half or more from
# minute to minute on a shared machine.
#   bench/group_throughput.sh [EPISODES] [BUILD_FOLDER] [ROUNDS]
# Needs a built tree (the marrowby command, the demo tables and the bench programs).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
episodes="${1:-1000000}"
build="${2:-$root/build}"
rounds="${3:-3}"
marrowby="$build/tools/marrowby/marrowby"
data="$build/data/demo"
cores="$(nproc 2>/dev/null || echo 1)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$build/bench/bench_generate_activity" "$episodes" "$work/activity.jsonl" "$root/data/demo/requests"
echo "input: $(du -h "$work/activity.jsonl" | cut -f1), $cores cores"

threads=()
for ((n = 1; n < cores; n *= 2)); do threads+=("$n"); done
threads+=("$cores")

spells_per_second() {  # reads the tool's JSON summary
  sed -n 's/.*"spellsPerSecond": \([0-9.e+]*\).*/\1/p' "$1"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mean() { awk '{ s += $1 } END { print s / NR }'; }

for ((round = 1; round <= rounds; ++round)); do
  for n in "${threads[@]}"; do
    /usr/bin/time -f '%M' -o "$work/rss" \
      "$marrowby" group --data "$data" --jobs "$n" "$work/activity.jsonl" -o /dev/null \
      --summary "$work/summary.json" 2>/dev/null
    spells_per_second "$work/summary.json" >> "$work/spells.$n"
    sed -n 's/.*"episodesPerSecond": \([0-9.e+]*\).*/\1/p' "$work/summary.json" >> "$work/episodes.$n"
    tail -n 1 "$work/rss" >> "$work/kib.$n"
  done
done

printf '%-8s %14s %20s %14s %10s %12s %10s\n' threads "spells/s" "(slowest-fastest)" "episodes/s" speedup "vs N x one" "peak MiB"
one=""
for n in "${threads[@]}"; do
  rate="$(median < "$work/spells.$n")"
  [ -z "$one" ] && one="$rate"
  awk -v n="$n" -v r="$rate" -v e="$(median < "$work/episodes.$n")" -v one="$one" \
    -v lo="$(sort -g "$work/spells.$n" | head -n 1)" -v hi="$(sort -g "$work/spells.$n" | tail -n 1)" \
    -v kib="$(sort -n "$work/kib.$n" | tail -n 1)" \
    'BEGIN { printf "%-8d %14.0f %20s %14.0f %10.2f %12.2f %10.1f\n", n, r, sprintf("(%.0f-%.0f)", lo, hi), e, r / one, r / (n * one), kib / 1024 }'
done
awk -v n="$cores" -v all="$(mean < "$work/spells.$cores")" -v one="$(mean < "$work/spells.1")" \
  'BEGIN { printf "on the means of the rounds: %.0f spells/s at one thread, %.0f at %d = %.2f x N x one\n", one, all, n, all / (n * one) }'
echo "(median of $rounds rounds and their range; peak memory the largest. A one-thread rate can swing"
echo " by half or more between rounds on a shared machine: use enough rounds that the range is known)"
echo
echo "The plug-in's own CS_Process loop over the same requests (in memory, no output; each thread"
echo "takes runs of consecutive lines, as marrowby group's workers take blocks; each run the median of 3 passes,"
echo "the runs at 1 thread and at all cores taking turns):"
for ((round = 1; round <= rounds; ++round)); do
  for n in 1 "$cores"; do
    loop="$("$build/bench/bench_process_loop" "$work/activity.jsonl" "$n" "$data/")"
    echo "  $loop"
    echo "$loop" | sed -n 's/.*: \([0-9]*\) requests\/s.*/\1/p' >> "$work/loop.$n"
    "$marrowby" group --data "$data" --jobs "$n" "$work/activity.jsonl" -o "$work/out.jsonl" \
      --summary "$work/summary.json" 2>/dev/null
    spells_per_second "$work/summary.json" >> "$work/jsonl.$n"
  done
done
loop_one="$(median < "$work/loop.1")"
for n in 1 "$cores"; do
  awk -v n="$n" -v r="$(median < "$work/jsonl.$n")" -v l="$(median < "$work/loop.$n")" -v one="$loop_one" \
    'BEGIN { printf "  loop %d threads (median): %.0f requests/s = %.2f x N x one thread; marrowby group, JSON lines in and out: %.0f requests/s = %.2f x the loop\n", n, l, l / (n * one), r, r / l }'
done
