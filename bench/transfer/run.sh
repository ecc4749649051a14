#!/usr/bin/env bash
# Side-by-side figures for bench/README.md:
#   bench/transfer/run.sh [BUILD_DIR] [ROUNDS]
# Digest of a 256 MiB file: DigestFile vs md5sum vs openssl md5 (and our transform fed
# from read(2) pieces, and DigestFile's reads without any digest). Download of the same
# 256 MiB from demo_service on loopback: CHttpDownload vs the curl command writing to a
# file. Rounds are interleaved; the median wall time of each contender is reported with its
# peak resident memory. With SUMMARY=FILE the ratios against the peers also go to FILE, one
# "name|ours|peer|ratio" line each, for bench/run.
set -euo pipefail
TOP=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$TOP/build}
ROUNDS=${2:-7}
WORK=$(mktemp -d)
# Downloads land on a disk file system and, apart, in memory (tmpfs): the page cache and
# write-back of a disk file cost what a tmpfs file does not.
DISK=$(mktemp -d "${BENCH_DISK_DIR:-$BUILD}/.bench-download.XXXXXX")
SHM=$(mktemp -d /dev/shm/bench-download.XXXXXX)
SERVICE_PID=
cleanup() {
  [ -n "$SERVICE_PID" ] && kill "$SERVICE_PID" 2>/dev/null && wait "$SERVICE_PID" 2>/dev/null
  rm -rf "$WORK" "$DISK" "$SHM"
}
trap cleanup EXIT

SIZE=$((256 * 1024 * 1024))
head -c $SIZE /dev/urandom > "$WORK/package.bin"
cat "$WORK/package.bin" > /dev/null   # every contender reads from the page cache
EXPECTED=$(md5sum "$WORK/package.bin" | cut -c1-32)

# run NAME CMD...: one timed run; appends "wall_us peak_kib cpu_s" to $WORK/NAME.
run() {
  local name=$1; shift
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -f "%M %U %S" -o "$WORK/rss" "$@" > "$WORK/out" 2>/dev/null
  t1=$(date +%s%N)
  echo "$(( (t1 - t0) / 1000 )) $(awk '{ print $1, $2 + $3 }' "$WORK/rss")" >> "$WORK/$name"
}
check_digest() {
  [ "$(cut -c1-32 "$WORK/out")" = "$EXPECTED" ] || { echo "wrong digest from $1" >&2; exit 1; }
}
# download NAME DIR CMD...: CMD writes a fresh file DIR/got.bin, checked against the package.
download() {
  local name=$1 dir=$2; shift 2
  rm -f "$dir/got.bin"
  run "$name" "$@" "$dir/got.bin"
  cmp -s "$WORK/package.bin" "$dir/got.bin" || { echo "wrong download from $name" >&2; exit 1; }
  rm -f "$dir/got.bin"
}

"$BUILD/testbed/service/demo_service" --port 0 --package "$WORK/package.bin" > "$WORK/service.out" &
SERVICE_PID=$!
for _ in $(seq 100); do grep -q listening "$WORK/service.out" 2>/dev/null && break; sleep 0.05; done
URL="http://$(sed 's/listening //' "$WORK/service.out")/vlt/apps/veltro.exe"

round=0
for _ in $(seq "$ROUNDS"); do
  run digestfile "$BUILD/bench/transfer/bench_digest" file "$WORK/package.bin"; check_digest DigestFile
  run md5sum md5sum "$WORK/package.bin"; check_digest md5sum
  run openssl openssl md5 -r "$WORK/package.bin"; check_digest openssl
  run transform "$BUILD/bench/transfer/bench_digest" transform "$WORK/package.bin"; check_digest transform
  run reads "$BUILD/bench/transfer/bench_digest" reads "$WORK/package.bin"
  # Either contender goes first in every other round.
  for dir in "$DISK" "$SHM"; do
    where=$([ "$dir" = "$DISK" ] && echo disk || echo shm)
    if [ $((round % 2)) = 0 ]; then
      download "download-$where" "$dir" "$BUILD/bench/transfer/bench_download" "$URL"
      download "curl-$where" "$dir" curl -s "$URL" -o
    else
      download "curl-$where" "$dir" curl -s "$URL" -o
      download "download-$where" "$dir" "$BUILD/bench/transfer/bench_download" "$URL"
    fi
  done
  round=$((round + 1))
done

# median NAME: "seconds MiB/s peak_MiB cpu_seconds" (the run of median wall time)
median() {
  sort -n "$WORK/$1" | awk -v n="$ROUNDS" -v size=$SIZE 'NR == int((n + 1) / 2) {
    s = $1 / 1e6; printf "%.3f %.0f %.1f %.2f\n", s, size / 1048576 / s, $2 / 1024, $3 }'
}
row() {  # row LABEL NAME PEER
  local m p
  m=($(median "$2")); p=($(median "$3"))
  printf "| %s | %s s | %s MiB/s | %s s | %s MiB | %.2f x |\n" "$1" "${m[0]}" "${m[1]}" "${m[3]}" \
    "${m[2]}" "$(awk -v a="${m[0]}" -v b="${p[0]}" 'BEGIN { print b / a }')"
}
echo "256 MiB, $ROUNDS rounds, median wall time; speed relative to the peer of each block;"
echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
echo
echo "| contender | wall time | throughput | CPU (user+sys) | peak RSS | speed vs peer |"
echo "|---|---|---|---|---|---|"
row "md5sum (peer)" md5sum md5sum
row "CMD5Checksum::DigestFile" digestfile md5sum
row "openssl md5" openssl md5sum
row "our transform, 64 KiB reads" transform md5sum
row "DigestFile's reads alone" reads md5sum
row "curl -o FILE on $(df --output=fstype "$DISK" | tail -1) (peer)" curl-disk curl-disk
row "CHttpDownload::Download on $(df --output=fstype "$DISK" | tail -1)" download-disk curl-disk
row "curl -o FILE on tmpfs (peer)" curl-shm curl-shm
row "CHttpDownload::Download on tmpfs" download-shm curl-shm

if [ -n "${SUMMARY:-}" ]; then
  summary() {  # summary LABEL NAME PEER FIELD UNIT: one line of ratios, peer / ours
    local m p
    m=($(median "$2")); p=($(median "$3"))
    awk -v l="$1" -v a="${m[$4]}" -v b="${p[$4]}" -v u="$5" \
      'BEGIN { printf "%s|%s %s|%s %s|%.2f\n", l, a, u, b, u, b / a }' >> "$SUMMARY"
  }
  summary "DigestFile vs md5sum, 256 MiB from the page cache (time)" digestfile md5sum 0 s
  summary "Download vs curl -o, 256 MiB over loopback to a fresh file on $(df --output=fstype "$DISK" | tail -1) (time)" download-disk curl-disk 0 s
  summary "Download vs curl -o, 256 MiB over loopback to a fresh file on tmpfs (time)" download-shm curl-shm 0 s
  summary "Download vs curl -o, peak resident memory" download-disk curl-disk 2 MiB
fi
