#!/usr/bin/env bash
# bench/client/run.sh BUILD_DIR [ROUNDS]: veltro.exe and a bare QWebEngineView program in turn,
# ROUNDS times each (default 7) after one unmeasured start of each, on one private X server, with
# the demo service on 127.0.0.1:80 in private network and process namespaces (root).
#
# A start is timed by bench_first_paint from the program's exec to the moment the home page's
# header band (#1f6fd6) stands on the X screen: the same event for both programs, whatever path
# their pixels take. Memory is the resident and proportional set of the program and every process
# it started (the engine's helpers), summed from /proc/PID/smaps_rollup three seconds later.
# Then the loading picture's CPU in the client, BENCH_CLIENT_ANIMATIONS times (default 3, see
# below). ROUNDS 0 measures only that. With SUMMARY set, appends "label|ours|peer|ratio" lines
# for bench/run's table.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
rounds=${2:-7}
top=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "${BENCH_CLIENT_INSIDE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "bench/client/run.sh: needs root (port 80 in a namespace)" >&2; exit 2; }
  export BENCH_CLIENT_INSIDE=1
  # The display is started inside the private network namespace: its socket there cannot be
  # confused with another X server of the machine that took the same display number.
  exec unshare --net --pid --fork --mount-proc "$top/tools/with-display" "$0" "$build" "$rounds"
fi
ip link set lo up
work=$(mktemp -d)
svc=
trap '[ -n "$svc" ] && kill $svc 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/root" "$work/home-veltro" "$work/home-bare" "$work/Veltro/bin"
# BENCH_CLIENT_VELTRO: another veltro.exe to measure (an earlier build, for a before and after).
cp "${BENCH_CLIENT_VELTRO:-$build/client/veltro.exe}" "$work/Veltro/bin/veltro.exe"
export PLATFORM_ROOT=$work/root
"$build/testbed/service/demo_service" --port 80 --log "$work/requests.log" >/dev/null 2>&1 &
svc=$!
for _ in $(seq 200); do curl -sf http://127.0.0.1:80/_testbed/requests >/dev/null && break; sleep 0.05; done

url="http://127.0.0.1:80/vlt/user/?do1=home&s="
probe=$build/bench/client/bench_first_paint
one() {  # one NAME: a line "NAME first_paint_ms=... rss_kib=... pss_kib=..."
  case $1 in
    veltro) HOME=$work/home-veltro "$probe" 1f6fd6 3000 "$work/Veltro/bin/veltro.exe" ;;
    bare) HOME=$work/home-bare "$probe" 1f6fd6 3000 "$build/bench/client/bench_client_bare" "$url" ;;
  esac 2>>"$work/errors" | sed "s/^/$1 /"
}
touch "$work/results"
if [ "$rounds" -gt 0 ]; then
  one veltro >/dev/null || true
  one bare >/dev/null || true
  # A start that never showed its page (the probe gives up after 3 s) is counted, not timed.
  for ((r = 1; r <= rounds; r++)); do
    one veltro || echo "veltro failed"
    one bare || echo "bare failed"
  done | tee "$work/results"
  if grep -q " failed$" "$work/results"; then
    echo "starts that showed no page: $(grep -c '^veltro failed' "$work/results") of veltro, $(grep -c '^bare failed' "$work/results") of the bare view; last errors:"
    tail -5 "$work/errors"
  fi
fi

# The loading picture's CPU in the client: the service holds the home page back, so the picture
# plays on the main window; the client's CPU time (all its threads, /proc/PID/task/*/schedstat) over
# $span seconds of playing, then over $span seconds with the page shown and nothing playing.
# The engine's helpers are summed apart.
span=${BENCH_CLIENT_SPAN:-10}
cpu_ns() {  # cpu_ns PID...: CPU time of every thread of the processes, in nanoseconds
  local p
  for p in "$@"; do cat /proc/"$p"/task/*/schedstat 2>/dev/null || true; done | awk '{ s += $1 } END { printf "%.0f\n", s }'
}
descendants() {  # descendants PID: every process below PID
  local p
  for p in $(pgrep -P "$1" || true); do echo "$p"; descendants "$p"; done
}
cpu_span() {  # cpu_span PID: "client% helpers%" over $span seconds
  local pid=$1 kids a k b k2 t0 t1
  kids=$(descendants "$pid" | tr '\n' ' ')
  a=$(cpu_ns "$pid") k=$(cpu_ns $kids) t0=$(date +%s%N)
  sleep "$span"
  b=$(cpu_ns "$pid") k2=$(cpu_ns $kids) t1=$(date +%s%N)
  awk -v a="$a" -v b="$b" -v k="$k" -v k2="$k2" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "%.2f %.2f\n", 100 * (b - a) / (t1 - t0), 100 * (k2 - k) / (t1 - t0) }'
}
animation() {
  curl -sf "http://127.0.0.1:80/_testbed/pages?mode=slow&delay=$(((span + 4) * 1000))" >/dev/null
  HOME=$work/home-veltro "$work/Veltro/bin/veltro.exe" >/dev/null 2>>"$work/errors" &
  local pid=$! playing shown
  sleep 3
  playing=$(cpu_span $pid)
  curl -sf "http://127.0.0.1:80/_testbed/pages?mode=normal" >/dev/null
  sleep 3
  shown=$(cpu_span $pid)
  kill $pid $(descendants $pid) 2>/dev/null || true
  wait $pid 2>/dev/null || true
  echo "animation playing $playing shown $shown"
}
for ((r = 1; r <= ${BENCH_CLIENT_ANIMATIONS:-3}; r++)); do animation; done | tee -a "$work/results"

field() {  # field NAME KEY: the values of KEY for NAME, sorted
  grep "^$1 " "$work/results" | tr ' ' '\n' | sed -n "s/^$2=//p" | sort -n
}
median() { awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for name in veltro bare; do
  t=$(field $name first_paint_ms)
  printf '%-7s start to first painted page: median %d ms (min %d, max %d, %d starts);' \
    $name "$(median <<<"$t")" "$(head -1 <<<"$t")" "$(tail -1 <<<"$t")" "$(wc -l <<<"$t")"
  printf ' with the page: RSS %.1f MiB, PSS %.1f MiB (medians)\n' \
    "$(field $name rss_kib | median | awk '{ print $1 / 1024 }')" \
    "$(field $name pss_kib | median | awk '{ print $1 / 1024 }')"
done
a=$(awk '$1 == "animation" { print $3 }' "$work/results" | sort -n)
h=$(awk '$1 == "animation" { print $4 }' "$work/results" | sort -n)
s2=$(awk '$1 == "animation" { print $6 }' "$work/results" | sort -n)
[ -n "$a" ] && printf 'veltro  loading picture playing: median %s %% of a core (min %s, max %s, %d spans of %d s); engine helpers %s %%; page shown, nothing playing: %s %%\n' \
  "$(median <<<"$a")" "$(head -1 <<<"$a")" "$(tail -1 <<<"$a")" "$(wc -l <<<"$a")" "$span" "$(median <<<"$h")" "$(median <<<"$s2")"
[ -n "${BENCH_CLIENT_ERRORS:-}" ] && cp "$work/errors" "$BENCH_CLIENT_ERRORS"
if [ -n "${SUMMARY:-}" ]; then
  ours=$(field veltro first_paint_ms | median) peer=$(field bare first_paint_ms | median)
  echo "Client start to first painted page vs bare engine view (time)|$ours ms|$peer ms|$(awk -v a="$ours" -v b="$peer" 'BEGIN { printf "%.2f", b / a }')" >>"$SUMMARY"
  [ -n "$a" ] && echo "Client's loading picture playing (CPU, % of a core; aim under 0.8)|$(median <<<"$a") %|—|—" >>"$SUMMARY"
  for key in rss_kib pss_kib; do
    ours=$(field veltro $key | median) peer=$(field bare $key | median)
    label=$([ $key = rss_kib ] && echo "resident set" || echo "proportional set")
    awk -v l="$label" -v a="$ours" -v b="$peer" 'BEGIN {
      printf "Client with its page vs bare engine view, %s of all processes|%.1f MiB|%.1f MiB|%.2f\n",
        l, a / 1024, b / 1024, b / a }' >>"$SUMMARY"
  done
fi
