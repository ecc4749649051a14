#!/usr/bin/env bash
# Peak resident memory of the client reading a 256 MiB login reply, against the reply's size:
#   bench/reply/run.sh [BUILD_DIR] [ROUNDS]
# Two replies of the same size, served by demo_service on an ephemeral loopback port: one
# whose bulk is a long text member beside the session (the JSON reader keeps that member),
# one padded with white space. bench_reply fetches and reads each as the login dialog does
# ("ansi") and, for comparison, through the wide reply of CHttpRequest::Request ("wide").
# With SUMMARY=FILE the dialog's figures also go to FILE, one "name|ours|size|ratio" line each.
set -euo pipefail
TOP=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$TOP/build}
ROUNDS=${2:-3}
WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT
SIZE=$((256 * 1024 * 1024))
# fill N CHAR: N bytes of CHAR.
fill() { head -c "$1" /dev/zero | tr '\0' "$2"; }
opening='{"error":1,"session":"s-0123456789abcdef","enterprisename":"'
{ printf '%s' "$opening"; fill $((SIZE - ${#opening} - 2)) x; printf '"}'; } > "$WORK/member.json"
opening='{"error":1,"session":"s-0123456789abcdef"'
{ printf '%s' "$opening"; fill $((SIZE - ${#opening} - 1)) ' '; printf '}'; } > "$WORK/space.json"
declare -A URL
for shape in member space; do
  "$BUILD/testbed/service/demo_service" --port 0 --package "$WORK/$shape.json" > "$WORK/$shape.out" &
  PIDS+=($!)
  for _ in $(seq 100); do grep -q listening "$WORK/$shape.out" 2>/dev/null && break; sleep 0.05; done
  URL[$shape]="http://$(sed 's/listening //' "$WORK/$shape.out")/vlt/apps/veltro.exe"
done
for _ in $(seq "$ROUNDS"); do
  for shape in member space; do
    for mode in ansi wide; do
      line=$("$BUILD/bench/reply/bench_reply" "$mode" "${URL[$shape]}")
      case "$line" in "ok 1 bytes $SIZE error 1 session 18 "*) ;; *) echo "wrong reading: $line" >&2; exit 1 ;; esac
      echo "${line##*peak_kib }" >> "$WORK/$shape-$mode"
    done
  done
done
median() { sort -n "$WORK/$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "256 MiB login replies, $ROUNDS rounds, median peak resident set of the reading process"
echo
echo "| reply | read as the dialog does | through the wide reply |"
echo "|---|---|---|"
for shape in member space; do
  label=$([ $shape = member ] && echo "a long member beside the session" || echo "padded with white space")
  awk -v l="$label" -v a="$(median $shape-ansi)" -v w="$(median $shape-wide)" -v s=$SIZE 'BEGIN {
    printf "| %s | %.1f MiB (%.2f x the body) | %.1f MiB (%.2f x) |\n", l, a / 1024, a * 1024 / s, w / 1024, w * 1024 / s }'
done
if [ -n "${SUMMARY:-}" ]; then
  for shape in member space; do
    label=$([ $shape = member ] && echo "a long text member" || echo "white space padding")
    awk -v l="$label" -v a="$(median $shape-ansi)" -v s=$SIZE 'BEGIN {
      printf "Login reply of 256 MiB (%s), peak resident memory against the body|%.1f MiB|%.0f MiB|%.2f x the body\n",
        l, a / 1024, s / 1048576, a * 1024 / s }' >> "$SUMMARY"
  done
fi
