#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Soak run (not part of CI): the link monitor against esc-sim for a long time while
# the ESC is attached and detached at random, under valgrind. Reports the monitor's
# memory over time, the events it saw, and valgrind's leak summary.
#   scripts/soak.sh [MINUTES]        (default 30)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN="${BUILD_DIR:-$ROOT/build}/bin"
MINUTES="${1:-30}"
command -v valgrind >/dev/null || { echo "soak: valgrind is needed (apt-get install valgrind)" >&2; exit 2; }

WORK="$(mktemp -d)"
trap 'kill $SIM $MON 2>/dev/null || true; rm -rf "$WORK"' EXIT
"$BIN/esc-sim" --link "$WORK/esc" --control "$WORK/ctl" --profile hybrid --live 2>"$WORK/sim.log" &
SIM=$!
for _ in $(seq 100); do [ -e "$WORK/ctl" ] && break; sleep 0.05; done

valgrind --leak-check=full --errors-for-leak-kinds=definite --log-file="$WORK/valgrind.log" \
  "$BIN/valkoran-cli" --port "$WORK/esc" monitor --seconds $((MINUTES * 60)) >"$WORK/events.jsonl" 2>"$WORK/cli.log" &
MON=$!

say() { echo "$1" > "$WORK/ctl"; }
end=$(( $(date +%s) + MINUTES * 60 ))
echo "minute  rss_kb  events"
minute=0
while [ "$(date +%s)" -lt "$end" ] && kill -0 $MON 2>/dev/null; do
  # Something happens every few seconds: the ESC goes quiet, the bridge goes away, both come back.
  case $((RANDOM % 4)) in
    0) say "silent on"; sleep $((1 + RANDOM % 4)); say "silent off" ;;
    1) say "unplug"; sleep $((1 + RANDOM % 5)); say "plug" ;;
    2) say "temperature $((20 + RANDOM % 40))" ;;
    *) : ;;
  esac
  sleep $((2 + RANDOM % 5))
  now_minute=$(( (MINUTES * 60 - (end - $(date +%s))) / 60 ))
  if [ "$now_minute" -ne "$minute" ]; then
    minute=$now_minute
    rss=$(awk '/VmRSS/{print $2}' /proc/$MON/status 2>/dev/null || echo "?")
    echo "$minute  $rss  $(wc -l < "$WORK/events.jsonl")"
  fi
done
wait $MON || true
echo "events by kind:"
sed -E 's/.*"event": "([a-z_]+)".*/\1/' "$WORK/events.jsonl" | sort | uniq -c
echo "valgrind:"
grep -E "definitely lost|indirectly lost|ERROR SUMMARY" "$WORK/valgrind.log"
