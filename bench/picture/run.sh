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
for round in $(seq "$ROUNDS"); do
  echo "round $round"
  tools/with-display "$BUILD/bench/picture/bench_picture" 2>/dev/null | sed 's/^/  CPictureEx   /'
  tools/with-display "$BUILD/bench/picture/bench_picture_peer" "$gif" 2>/dev/null | sed 's/^/  bare QMovie  /'
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
