#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up of the window against a bare Qt window of the same size: time to the first
# painted frame and peak memory, the two programs alternated for several rounds on
# the offscreen platform, medians and ratios printed.
#   scripts/startup-bench.sh [ROUNDS] [small|big]     (default: 9 small)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
ROUNDS="${1:-9}"
LAYOUT="${2:-small}"
cmake --build "$BUILD" -j2 --target valkoran bare-window >&2
if [ "$LAYOUT" = big ]; then SIZE=(1024 768); else SIZE=(800 600); fi
export QT_QPA_PLATFORM=offscreen
run() { # prints "ms kib wall": first frame from main, peak memory, exec to exit after the first frame
  local out t0 t1
  t0=$(date +%s%N)
  out=$( { /usr/bin/time -f 'RSS %M' "$@" 2>&1 >&3 | grep '^RSS'; } 3>&1 )
  t1=$(date +%s%N)
  echo "$out" | awk -v wall=$(( (t1 - t0) / 1000000 )) '/first frame/ {ms=$4} /^RSS/ {kib=$2} END {print ms, kib, wall}'
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
: > /tmp/startup-app.$$ ; : > /tmp/startup-bare.$$
for ((i = 0; i < ROUNDS; i++)); do
  run "$BUILD/bin/valkoran" --first-frame --layout "$LAYOUT" >> /tmp/startup-app.$$
  run "$BUILD/bin/bare-window" "${SIZE[@]}" >> /tmp/startup-bare.$$
done
app_ms=$(cut -d' ' -f1 /tmp/startup-app.$$ | median); bare_ms=$(cut -d' ' -f1 /tmp/startup-bare.$$ | median)
app_kib=$(cut -d' ' -f2 /tmp/startup-app.$$ | median); bare_kib=$(cut -d' ' -f2 /tmp/startup-bare.$$ | median)
app_wall=$(cut -d' ' -f3 /tmp/startup-app.$$ | median); bare_wall=$(cut -d' ' -f3 /tmp/startup-bare.$$ | median)
rm -f /tmp/startup-app.$$ /tmp/startup-bare.$$
printf 'layout %s, %d rounds, medians\n' "$LAYOUT" "$ROUNDS"
awk -v a="$app_wall" -v b="$bare_wall" 'BEGIN {printf "start to first frame (whole process): valkoran %s ms, bare window %s ms, ratio %.2f\n", a, b, a / b}'
awk -v a="$app_ms" -v b="$bare_ms" 'BEGIN {printf "first frame counted from main: valkoran %s ms, bare window %s ms\n", a, b}'
awk -v a="$app_kib" -v b="$bare_kib" 'BEGIN {printf "peak memory: valkoran %s KiB, bare window %s KiB, ratio %.2f\n", a, b, a / b}'
