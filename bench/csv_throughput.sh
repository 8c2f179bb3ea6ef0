#!/usr/bin/env bash
# Throughput of CSV input beside JSON lines, side by side in one run on the same generated activity
# (at least EPISODES episodes across the seven modes, default one million) written both ways by
# bench_generate_activity --csv: one row per episode, SpellId, Id, Group, every field met, lists
# as numbered columns.
#   - marrowby group on the JSON lines and on the CSV file, at one thread and at all cores, the
#     answers written as JSON lines to /dev/null for both, so that only the input differs. The
#     rate shown first is episodes over the whole command's wall time (starting, preparing the
#     tables, reading, grouping, writing: what a user waits for); beside it the summary's own
#     episodesPerSecond (--summary FILE), which leaves out starting and preparing the tables;
#   - pandas.read_csv(CSV, dtype=str), wall seconds;
#   - Grouper.group_frame on that DataFrame (read beforehand, not timed; the plug-in prepared
#     before any clock starts) at all cores, episodes over its wall time, building the answer
#     frames included.
# Each is run ROUNDS times (default 3), taking turns, and its median is shown with the slowest and
# fastest round. The ratios the aims are stated in are taken on the medians; the read/group ratio
# also on the best round of each. After the rounds, the per-mode counts and most frequent HRGs of
# the three runs at all cores are compared: CSV and JSON lines must group alike.
#   bench/csv_throughput.sh [EPISODES] [BUILD_FOLDER] [ROUNDS]
# Needs a built tree (the marrowby command, the demo tables, bench_generate_activity and the
# Python package in BUILD_FOLDER/python).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
episodes="${1:-1000000}"
build="$(cd "${2:-$root/build}" && pwd)"
rounds="${3:-3}"
marrowby="$build/tools/marrowby/marrowby"
data="$build/data/demo"
python=/usr/bin/python3
cores="$(nproc 2>/dev/null || echo 1)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$build/bench/bench_generate_activity" "$episodes" "$work/activity.jsonl" "$root/data/demo/requests" \
  --csv "$work/activity.csv"
echo "input: $(du -h "$work/activity.jsonl" | cut -f1) of JSON lines, $(du -h "$work/activity.csv" | cut -f1) of CSV, $cores cores"

# One round of the Python side: prints the read seconds and the group_frame episodes per second,
# and leaves group_frame's summary in $4.
cat > "$work/frame.py" <<'EOF'
import json, sys, time, warnings
sys.path.insert(0, sys.argv[1] + "/python")
import pandas as pd
import marrowby

grouper = marrowby.Grouper(sys.argv[2])
start = time.perf_counter()
frame = pd.read_csv(sys.argv[3], dtype=str)
read = time.perf_counter() - start
warnings.simplefilter("ignore")  # the header's notes, said once by marrowby group too
start = time.perf_counter()
result = grouper.group_frame(frame, jobs=int(sys.argv[5]))
seconds = time.perf_counter() - start
assert len(result.episodes) == len(frame)
with open(sys.argv[4], "w") as out:
    json.dump(result.summary, out)
print(read, len(frame) / seconds)
EOF

field() {  # a number of the tool's JSON summary: field NAME FILE
  sed -n "s/.*\"$1\": \\([0-9.e+]*\\).*/\\1/p" "$2" | head -n 1
}

# Runs marrowby group once: group NAME INPUT THREADS; appends the wall rate and the summary's rate.
group() {
  local start end
  start="$(date +%s%N)"
  "$marrowby" group --data "$data" --jobs "$3" "$2" -o /dev/null --output-format jsonl \
    --summary "$work/summary.$1.$3.json" 2>/dev/null
  end="$(date +%s%N)"
  local read
  read="$(sed -n '/"episodes": {/,/}/s/.*"read": \([0-9]*\).*/\1/p' "$work/summary.$1.$3.json" | head -n 1)"
  awk -v e="$read" -v ns="$((end - start))" 'BEGIN { printf "%.6f %.0f\n", ns / 1e9, e / (ns / 1e9) }' \
    >> "$work/wall.$1.$3"
  field episodesPerSecond "$work/summary.$1.$3.json" >> "$work/rate.$1.$3"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
lowest() { sort -g | head -n 1; }
highest() { sort -g | tail -n 1; }

for ((round = 1; round <= rounds; ++round)); do
  for n in 1 "$cores"; do
    group jsonl "$work/activity.jsonl" "$n"
    group csv "$work/activity.csv" "$n"
  done
  "$python" "$work/frame.py" "$build" "$data" "$work/activity.csv" "$work/summary.frame.json" "$cores" \
    >> "$work/frame"
done
cut -d' ' -f1 "$work/frame" > "$work/read.seconds"
cut -d' ' -f2 "$work/frame" > "$work/frame.rate"

# what, a file of rates per round, and optionally the file of the summary's rates.
row() {
  local summary="" summaryRange=""
  if [ -n "${3:-}" ]; then
    summary="$(median < "$3")"
    summaryRange="($(lowest < "$3" | xargs printf '%.0f')-$(highest < "$3" | xargs printf '%.0f'))"
  fi
  awk -v what="$1" -v r="$(median < "$2")" -v lo="$(lowest < "$2")" -v hi="$(highest < "$2")" \
    -v s="$summary" -v sr="$summaryRange" \
    'BEGIN { printf "%-34s %12.0f %22s %14s %22s\n", what, r, sprintf("(%.0f-%.0f)", lo, hi), (s == "" ? "" : sprintf("%.0f", s)), sr }'
}
for mode in jsonl csv; do
  for n in 1 "$cores"; do
    cut -d' ' -f2 "$work/wall.$mode.$n" > "$work/wallrate.$mode.$n"
    cut -d' ' -f1 "$work/wall.$mode.$n" > "$work/wallseconds.$mode.$n"
  done
done

echo
printf '%-34s %12s %22s %14s %22s\n' "episodes/s" "whole run" "(slowest-fastest)" "summary's" "(slowest-fastest)"
for n in 1 "$cores"; do
  row "marrowby group, JSON lines, -j $n" "$work/wallrate.jsonl.$n" "$work/rate.jsonl.$n"
  row "marrowby group, CSV, -j $n" "$work/wallrate.csv.$n" "$work/rate.csv.$n"
done
row "group_frame, jobs=$cores" "$work/frame.rate"
awk -v r="$(median < "$work/read.seconds")" -v lo="$(lowest < "$work/read.seconds")" -v hi="$(highest < "$work/read.seconds")" \
  -v g="$(median < "$work/wallseconds.csv.$cores")" -v glo="$(lowest < "$work/wallseconds.csv.$cores")" \
  -v ghi="$(highest < "$work/wallseconds.csv.$cores")" -v n="$cores" \
  'BEGIN { printf "seconds: pandas.read_csv(dtype=str) %.3f (%.3f-%.3f); marrowby group, CSV, -j %d %.3f (%.3f-%.3f)\n", r, lo, hi, n, g, glo, ghi }'
echo "(median of $rounds rounds and their range; \"whole run\" is episodes over the command's wall time)"

echo
ratio() {  # what, value, aim
  awk -v what="$1" -v v="$2" -v aim="$3" \
    'BEGIN { printf "%-62s %6.2f   aim >= %-4s %s\n", what, v, aim, (v >= aim ? "met" : "NOT met") }'
}
m() { median < "$1"; }
ratio "CSV / JSON lines episodes/s, all cores ($cores)" \
  "$(awk -v a="$(m "$work/wallrate.csv.$cores")" -v b="$(m "$work/wallrate.jsonl.$cores")" 'BEGIN { print a / b }')" 0.5
ratio "  the same on the summary's rates" \
  "$(awk -v a="$(m "$work/rate.csv.$cores")" -v b="$(m "$work/rate.jsonl.$cores")" 'BEGIN { print a / b }')" 0.5
ratio "CSV / JSON lines episodes/s, one thread" \
  "$(awk -v a="$(m "$work/wallrate.csv.1")" -v b="$(m "$work/wallrate.jsonl.1")" 'BEGIN { print a / b }')" 0.6
ratio "  the same on the summary's rates" \
  "$(awk -v a="$(m "$work/rate.csv.1")" -v b="$(m "$work/rate.jsonl.1")" 'BEGIN { print a / b }')" 0.6
ratio "pandas read seconds / CSV group seconds, all cores" \
  "$(awk -v a="$(m "$work/read.seconds")" -v b="$(m "$work/wallseconds.csv.$cores")" 'BEGIN { print a / b }')" 4
ratio "  the same on the best round of each" \
  "$(awk -v a="$(lowest < "$work/read.seconds")" -v b="$(lowest < "$work/wallseconds.csv.$cores")" 'BEGIN { print a / b }')" 4
ratio "group_frame / marrowby group on CSV episodes/s, all cores" \
  "$(awk -v a="$(m "$work/frame.rate")" -v b="$(m "$work/wallrate.csv.$cores")" 'BEGIN { print a / b }')" 0.5
ratio "  the same against the summary's rate" \
  "$(awk -v a="$(m "$work/frame.rate")" -v b="$(m "$work/rate.csv.$cores")" 'BEGIN { print a / b }')" 0.5

echo
"$python" - "$work/summary.jsonl.$cores.json" "$work/summary.csv.$cores.json" "$work/summary.frame.json" <<'EOF'
import json, sys
jsonl, csv, frame = (json.load(open(path)) for path in sys.argv[1:])
for name, other in (("marrowby group on CSV", csv), ("group_frame", frame)):
    same = [part for part in ("modes", "hrgs", "errors") if other.get(part) == jsonl.get(part)]
    differ = [part for part in ("modes", "hrgs", "errors") if part not in same]
    print(f"{name} against JSON lines: " + ("the same " + ", ".join(same) if not differ
                                            else "DIFFERENT " + ", ".join(differ)))
EOF
