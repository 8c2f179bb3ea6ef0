#!/usr/bin/env bash
# Peak resident memory of "marrowby group" (the maximum resident set size that /usr/bin/time -v
# reports) on long requests, each shown beside the size of its longest request:
#   - one APC spell of 1,000,000 empty episodes {} on one line (3 MB), at the default
#     --max-request (refused, named) and with --max-request 4M (answered; its answer alone is
#     some 930 MB, 311 times the request);
#   - one line of 20,000,000 empty episodes (60 MB): refused at the default;
#   - a CSV spell of 300,000 rows (3 MB): refused at the default (its request is 5 MB), and
#     answered with --max-request 8M (JSON lines out, so that no answer is read into a document);
#   - twelve spells of 333,000 empty episodes (1 MB each, the most the default sends) at 15
#     threads and at one: the engine admits them by the bytes they hold, so the peak is that of
#     about one;
#   - twelve spells of 55 MB at 15 threads: refused at the default, each held once while read.
# Each case runs once (they are long); the answers go to /dev/null.
#   bench/memory_peaks.sh [BUILD_FOLDER] [CASES...]   (cases: line3m line60m csv300k twelve twelve55m)
# Needs a built tree (the marrowby command and the demo tables) and /usr/bin/time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
shift || true
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(line3m line60m csv300k twelve twelve55m)
marrowby="$build/tools/marrowby/marrowby"
data="$build/data/demo"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" <<'EOF'
import sys
work = sys.argv[1]
def spell(n, spell_id="S"):
    return '{"Group":"APC","Spell":{"Id":"%s","Episodes":[%s]}}\n' % (spell_id, ",".join(["{}"] * n))
with open(work + "/line3m.jsonl", "w") as out:
    out.write(spell(1000000))
with open(work + "/line60m.jsonl", "w") as out:
    out.write(spell(20000000))
with open(work + "/twelve.jsonl", "w") as out:
    for i in range(12):
        out.write(spell(333000, "S%d" % i))
with open(work + "/twelve55m.jsonl", "w") as out:
    for i in range(12):
        out.write(spell(18300000, "S%d" % i))
with open(work + "/csv300k.csv", "w") as out:
    out.write("SpellId,Id\n")
    for i in range(300000):
        out.write("S,%d\n" % i)
EOF

# The longest line of JSON lines; of the CSV file (one spell), its size.
longest() {
  case "$1" in
    *.csv) stat -c %s "$1" ;;
    *) awk '{ if (length($0) > m) m = length($0) } END { print m }' "$1" ;;
  esac
}

printf '%-10s %-28s %12s %6s %12s %8s\n' case options "longest B" exit "peak MiB" "x longest"
run() {  # run CASE INPUT [OPTIONS...]
  local name="$1" input="$2"
  shift 2
  local status=0
  /usr/bin/time -v -o "$work/time" "$marrowby" group --data "$data" "$input" -o /dev/null "$@" \
    2> "$work/err" || status=$?
  local kib
  kib="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")"
  local bytes
  bytes="$(longest "$input")"
  awk -v name="$name" -v options="${*:-(defaults)}" -v bytes="$bytes" -v status="$status" -v kib="$kib" \
    'BEGIN { printf "%-10s %-28s %12s %6s %12.1f %8.1f\n", name, options, bytes, status, kib / 1024, kib * 1024 / bytes }'
  grep -m 1 'max-request' "$work/err" | sed 's/^/             /' || true
}

for c in "${cases[@]}"; do
  case "$c" in
    line3m)
      run line3m "$work/line3m.jsonl"
      run line3m "$work/line3m.jsonl" --max-request 4M ;;
    line60m)
      run line60m "$work/line60m.jsonl" ;;
    csv300k)
      run csv300k "$work/csv300k.csv" --mode APC
      run csv300k "$work/csv300k.csv" --mode APC --max-request 8M --output-format jsonl ;;
    twelve)
      run twelve "$work/twelve.jsonl" --jobs 15
      run twelve "$work/twelve.jsonl" --jobs 1 ;;
    twelve55m)
      run twelve55m "$work/twelve55m.jsonl" --jobs 15 ;;
    *) echo "unknown case $c" >&2; exit 2 ;;
  esac
done
