#!/usr/bin/env bash
# Load on "marrowby serve" with Debian's wrk, on the loopback only, side by side in one run:
#   1. GET /healthz at 64 kept-alive connections (the server's own ceiling), then keep-alive
#      POST /v1/group of one EM record at 64 connections: requests/s of each, the ratio, p99;
#   2. one POST /v1/group of LINES JSON lines (default 100,000, the demo requests of every mode
#      over and over) against "marrowby group" on the same file at as many threads: records/s of
#      each, the ratio, and whether the answers are the same bytes;
#   3. a soak of SOAK seconds (default 60) of the EM load: the server's resident memory after a
#      warm-up and at the end, and its growth.
# Every wrk run is bounded by its -d; the whole script takes about 2 x PHASE + SOAK seconds and the
# grouping of the lines twice.
#   bench/serve_load.sh [BUILD_FOLDER] [PHASE_SECONDS] [SOAK_SECONDS] [LINES]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
phase="${2:-10}"
soak="${3:-60}"
lines="${4:-100000}"
marrowby="$build/tools/marrowby/marrowby"
data="$build/data/demo/"
cores="$(nproc 2>/dev/null || echo 1)"
jobs="$cores"
for tool in wrk curl; do
  command -v "$tool" >/dev/null || { echo "serve_load.sh: needs $tool (scripts/setup --test)" >&2; exit 2; }
done
work="$(mktemp -d)"
server=""
cleanup() {
  if [ -n "$server" ]; then kill -TERM "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$marrowby" serve --data "$data" --listen 127.0.0.1:0 --jobs "$jobs" >"$work/out" 2>/dev/null &
server=$!
for _ in $(seq 100); do grep -q '^listening on ' "$work/out" 2>/dev/null && break; sleep 0.1; done
url="$(sed -n 's/^listening on //p' "$work/out")"
case "$url" in http://127.0.0.1:*) ;; *) echo "serve_load.sh: the server did not start" >&2; exit 1 ;; esac
echo "server $url, $jobs threads, $cores cores; wrk 4 threads, 64 connections, $phase s a run"

em='{"Group":"EM","Spell":{"Id":"S1","Episodes":[{"Id":"E1","Age":"34","AEPatGroup":"10","Invest":["01","05"],"Treat":["02"]}]}}'
cat >"$work/post.lua" <<LUA
wrk.method = "POST"
wrk.body = '$em'
wrk.headers["Content-Type"] = "application/json"
LUA

rate() { sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p' "$1"; }
p99() { sed -n 's/^ *99% *\([0-9.]*[a-z]*\).*/\1/p' "$1"; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$server/status"; }

wrk -t4 -c64 -d"${phase}s" --latency "${url}healthz" >"$work/healthz.txt"
wrk -t4 -c64 -d"${phase}s" --latency -s "$work/post.lua" "${url}v1/group" >"$work/group.txt"
h="$(rate "$work/healthz.txt")"
g="$(rate "$work/group.txt")"
printf 'GET /healthz         %10.0f requests/s  p99 %s\n' "$h" "$(p99 "$work/healthz.txt")"
printf 'POST /v1/group (EM)  %10.0f requests/s  p99 %s\n' "$g" "$(p99 "$work/group.txt")"
awk -v g="$g" -v h="$h" 'BEGIN { printf "group / healthz      %10.2fx (aim: at least 0.6x, p99 under 5 ms)\n", g / h }'
grep -E "Non-2xx|Socket errors" "$work/group.txt" || true

# The demo requests of every mode, over and over, to LINES lines.
cat "$root"/data/demo/requests/*.jsonl >"$work/demo.jsonl"
awk -v n="$lines" '{ line[NR] = $0 } END { for (i = 0; i < n; ++i) print line[i % NR + 1] }' "$work/demo.jsonl" >"$work/lines.jsonl"
# Three rounds, the two taking turns; the median of each.
elapsed() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { print b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for round in 1 2 3; do
  start=$(date +%s.%N)
  curl -sS --fail -H 'Content-Type: application/x-ndjson' -H 'Expect:' --data-binary @"$work/lines.jsonl" \
    "${url}v1/group" -o "$work/served.jsonl"
  elapsed "$start" >>"$work/served.times"
  start=$(date +%s.%N)
  "$marrowby" group --data "$data" --jobs "$jobs" "$work/lines.jsonl" -o "$work/grouped.jsonl" 2>/dev/null
  elapsed "$start" >>"$work/grouped.times"
done
served="$(median <"$work/served.times")"
grouped="$(median <"$work/grouped.times")"
same=$(cmp -s "$work/served.jsonl" "$work/grouped.jsonl" && echo "the same answers" || echo "ANSWERS DIFFER")
awk -v n="$lines" -v s="$served" -v g="$grouped" -v same="$same" 'BEGIN {
  printf "%d lines (median of 3): POST /v1/group %8.0f records/s (%.3f s, curl from and to files), marrowby group %8.0f records/s (%.3f s, with its start)\n", n, n / s, s, n / g, g
  printf "served / group       %10.2fx (aim: at least 0.5x); %s\n", g / s, same }'

wrk -t4 -c64 -d5s -s "$work/post.lua" "${url}v1/group" >/dev/null
before="$(rss_kib)"
wrk -t4 -c64 -d"${soak}s" -s "$work/post.lua" "${url}v1/group" >"$work/soak.txt"
after="$(rss_kib)"
awk -v b="$before" -v a="$after" -v s="$soak" -v r="$(rate "$work/soak.txt")" 'BEGIN {
  printf "soak %d s at %.0f requests/s: resident %d KiB -> %d KiB, %+.1f%% (aim: under 5%%)\n", s, r, b, a, 100 * (a - b) / b }'
