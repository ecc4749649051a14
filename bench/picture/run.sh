#!/usr/bin/env bash
# The loading animation's CPU while it plays, beside Qt's own GIF player on the same file, each
# under a private X server of its own, in interleaved rounds.
#   bench/picture/run.sh [build folder] [rounds] [seconds per span]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
ROUNDS=${2:-3}
export BENCH_SECONDS=${3:-10}
gif=$BUILD/bench/picture/artwork/spinner.gif
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for round in $(seq "$ROUNDS"); do
  echo "round $round"
  tools/with-display "$BUILD/bench/picture/bench_picture" 2>/dev/null | sed 's/^/  CPictureEx   /'
  tools/with-display "$BUILD/bench/picture/bench_picture_peer" "$gif" 2>/dev/null | sed 's/^/  bare QMovie  /'
done | tee "$out"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
# With SUMMARY set, a "label|ours|peer|ratio" line for bench/run's table: the medians of the
# playing spans, the ratio the peer's CPU over ours.
if [ -n "${SUMMARY:-}" ]; then
  playing() {
    grep -F "$1" "$out" | grep playing | grep -v "not playing" | sed -E 's/.* ([0-9.]+) % of a core/\1/' | sort -n |
      awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
  }
  ours=$(playing CPictureEx) peer=$(playing "bare QMovie")
  awk -v a="$ours" -v b="$peer" 'BEGIN {
    printf "Loading picture playing on a small dialog vs QMovie in a bare window (CPU, %% of a core)|%.2f %%|%.2f %%|%.2f\n", a, b, b / a }' >>"$SUMMARY"
fi
