#!/usr/bin/env bash
# bench/browser/run.sh BUILD_DIR [ROUNDS]: runs the HTML dialog and the bare view in turn, each on
# a private X server, ROUNDS times (default 3).
set -euo pipefail
build=${1:?build folder}
rounds=${2:-3}
top=$(cd "$(dirname "$0")/../.." && pwd)
for ((r = 1; r <= rounds; r++)); do
  echo "round $r"
  "$top/tools/with-display" "$build/bench/browser/bench_html_dialog" 2>/dev/null | grep -v '^$'
  "$top/tools/with-display" "$build/bench/browser/bench_bare_view" 2>/dev/null | grep -v '^$'
done
