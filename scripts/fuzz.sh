#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehavior-
# Sanitizer) into build-fuzz/ and runs each one for a time budget over a scratch
# copy of its committed corpus (tests/fuzz/corpus/<target>/), then prints a table.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS is the budget of each target (default 5); TARGET names a target with or
# without its "fuzz-" prefix (default: all of them). Inputs that crash a target are
# kept in build-fuzz/fuzz-findings/<target>/; the exit status is non-zero when a
# target crashed or broke a property (a "fuzz check failed" line says which).
# Reproduce one with: build-fuzz/fuzz/<target> <file>
# scripts/fuzz-coverage.sh measures what the corpora reach of each reader.
set -euo pipefail

SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# The project's own package list and installer (install_missing).
source "$SCRIPTS/setup.sh"

ROOT="$(cd "$SCRIPTS/.." && pwd)"
FUZZ_BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
CORPUS="$ROOT/tests/fuzz/corpus"
DICTS="$ROOT/tests/fuzz/dict"
ALL_TARGETS=(fuzz-package fuzz-container fuzz-card-package fuzz-wave fuzz-answers fuzz-firmware-names
             fuzz-link-monitor fuzz-setup)

BUDGET="${1:-5}"
[ $# -gt 0 ] && shift
if ! [[ "$BUDGET" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi
TARGETS=()
for t in "$@"; do
  t="fuzz-${t#fuzz-}"
  [[ " ${ALL_TARGETS[*]} " == *" $t "* ]] || { echo "unknown fuzz target: $t" >&2; exit 2; }
  TARGETS+=("$t")
done
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=("${ALL_TARGETS[@]}")

# --- tools ---------------------------------------------------------------------------

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

apt_install() {
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: $*" >&2
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "$@" >&2
}

install_fuzz_tools() {
  command -v clang++ >/dev/null 2>&1 || apt_install clang
  local major
  major="$(clang++ --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n1)"
  [ -n "$major" ] || { echo "cannot tell the clang version" >&2; exit 1; }
  # libFuzzer and the sanitizer runtimes: their own package from clang 14 on.
  local runtime="libclang-rt-$major-dev"
  apt-cache show "$runtime" >/dev/null 2>&1 || runtime="libclang-common-$major-dev"
  installed "$runtime" || apt_install "$runtime"
}

install_missing
install_fuzz_tools

# --- build ---------------------------------------------------------------------------

if [ ! -f "$FUZZ_BUILD/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVALKORAN_FUZZ=ON -DVALKORAN_TESTS=OFF -DVALKORAN_BENCH=OFF >&2
fi
cmake --build "$FUZZ_BUILD" -j2 --target fuzz-targets >&2

# --- runs ----------------------------------------------------------------------------

WORK="$(mktemp -d "${TMPDIR:-/tmp}/valkoran-fuzz.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
FINDINGS="$FUZZ_BUILD/fuzz-findings"

stat_of() { sed -n "s/^stat::$1: *\([0-9][0-9]*\).*/\1/p" "$2" | tail -n1; }

rows=()
failed=0
for t in "${TARGETS[@]}"; do
  run="$WORK/$t"
  mkdir -p "$run/corpus" "$run/findings" "$run/tmp"
  cp -r "$CORPUS/$t/." "$run/corpus/"
  seeds="$(find "$run/corpus" -type f | wc -l)"
  args=(-max_total_time="$BUDGET" -max_len=4096 -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$run/findings/")
  [ -f "$DICTS/$t.dict" ] && args+=(-dict="$DICTS/$t.dict")

  echo "--- $t: ${BUDGET}s from $seeds seeds" >&2
  status=0
  # The targets write their file inputs below TMPDIR: a folder of the run's own.
  TMPDIR="$run/tmp" "$FUZZ_BUILD/fuzz/$t" "${args[@]}" "$run/corpus" >"$run/log" 2>&1 || status=$?

  execs="$(stat_of number_of_executed_units "$run/log")"
  added="$(stat_of new_units_added "$run/log")"
  # A run that stops on one of its seeds prints no coverage line.
  cov="$(grep -o 'cov: [0-9]*' "$run/log" | tail -n1 | cut -d' ' -f2 || true)"
  corpus="$(find "$run/corpus" -type f | wc -l)"
  found="$(find "$run/findings" -type f | wc -l)"
  result=ok
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    result="FAILED (exit $status)"
    failed=1
    mkdir -p "$FINDINGS/$t"
    cp "$run/findings/"* "$FINDINGS/$t/" 2>/dev/null || true
    cp "$run/log" "$FINDINGS/$t/last-run.log"
    echo "$t crashed; the log and the input are in $FINDINGS/$t/:" >&2
    grep -E "ERROR|SUMMARY|fuzz check failed|runtime error|Test unit written" "$run/log" | head -n 8 >&2 || true
  fi
  rows+=("$(printf '%-20s %12s %7s %8s %18s %9s  %s' "$t" "${execs:-?}" "${cov:-?}" "+${added:-?}" \
    "$seeds -> $corpus" "$found" "$result")")
done

printf '\n%-20s %12s %7s %8s %18s %9s  %s\n' target executions cov new "corpus (files)" findings result
for r in "${rows[@]}"; do echo "$r"; done
exit "$failed"
