#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Line and branch coverage of each reader by its fuzz corpus. Builds the fuzz targets
# with clang's source-based coverage into build-fuzz-cov/, then for each target:
#  1. measures the committed corpus (tests/fuzz/corpus/<target>/) alone;
#  2. fuzzes a scratch copy of it in rounds of ROUND seconds, measuring after every
#     round, until the reader's covered lines and branches have not grown for
#     STILL rounds in a row (or MAX seconds have passed);
# and prints a table of both figures and the time the coverage took to stop growing.
# The targets run with VALKORAN_FUZZ_CHECKS=report: a broken property is told (and
# counted in the table) but does not stop the run, so that a corpus that still holds
# findings can be measured; scripts/fuzz.sh is the run that fails on them.
#
#   scripts/fuzz-coverage.sh [-r ROUND] [-s STILL] [-m MAX] [-k] [-a] [TARGET...]
#
# -r 0 measures the committed corpora only (no fuzzing). -k keeps the grown corpora
# in build-fuzz-cov/grown/<target>/ and an llvm-cov listing of what stays unreached in
# build-fuzz-cov/unreached/<target>.txt. -a adds to the committed corpus the inputs of
# the grown one that reach lines or branch directions of the reader that it does not
# reach yet (smallest first). The llvm tools come from the clang that builds the targets.
set -euo pipefail

SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$SCRIPTS/.." && pwd)"
BUILD="${FUZZ_COVERAGE_BUILD_DIR:-$ROOT/build-fuzz-cov}"
CORPUS="$ROOT/tests/fuzz/corpus"
DICTS="$ROOT/tests/fuzz/dict"

ROUND=30 STILL=3 MAX=900 KEEP=0 ADD=0
while getopts "r:s:m:ka" opt; do
  case "$opt" in
    r) ROUND="$OPTARG" ;;
    s) STILL="$OPTARG" ;;
    m) MAX="$OPTARG" ;;
    k) KEEP=1 ;;
    a) ADD=1 ;;
    *) echo "usage: scripts/fuzz-coverage.sh [-r ROUND] [-s STILL] [-m MAX] [-k] [-a] [TARGET...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

# What each target reads; the coverage reported is theirs. The card package has no
# reader of its own: the list reads the file and the card update walks the text. The
# setup's reader is its JSON reader and the loading of a setup into the record (the
# writer and the file functions around them are not outside input).
declare -A READERS=(
  [fuzz-package]="src/firmware/Package.cpp"
  [fuzz-container]="src/firmware/Catalogue.cpp@.*LoadContainer.*"
  [fuzz-card-package]="src/firmware/Catalogue.cpp@.*ReadPackage.* src/firmware/Update.cpp@.*(UpdateProgramCard|CardHandshake|CardDigit).*"
  [fuzz-wave]="src/settings/Wave.cpp@.*(ParseWave|Le16|Le32|Fail).*"
  [fuzz-answers]="src/link/Protocol.cpp"
  [fuzz-firmware-names]="src/firmware/Catalogue.cpp"
  [fuzz-link-monitor]="src/link/LinkMonitor.cpp"
  [fuzz-setup]="src/settings/Json.cpp@.*(JsonReader|ReadJson|4Json6member).* src/settings/Setup.cpp@.*(ParseSetup|ParameterFrom|IntegerMember|StringMember|OnlyKnownMembers|RefusedValues|ApplySetup|LoadSetupERKNS_5Setup).*"
)
ALL_TARGETS=(fuzz-package fuzz-container fuzz-card-package fuzz-wave fuzz-answers fuzz-firmware-names
             fuzz-link-monitor fuzz-setup)
TARGETS=()
for t in "$@"; do
  t="fuzz-${t#fuzz-}"
  [ -n "${READERS[$t]:-}" ] || { echo "unknown fuzz target: $t" >&2; exit 2; }
  TARGETS+=("$t")
done
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=("${ALL_TARGETS[@]}")

# --- tools and build -----------------------------------------------------------------

command -v clang++ >/dev/null 2>&1 || { echo "clang++ is needed (scripts/fuzz.sh installs it)" >&2; exit 1; }
MAJOR="$(clang++ --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n1)"
tool() {
  local t
  for t in "$1-$MAJOR" "/usr/lib/llvm-$MAJOR/bin/$1" "$1"; do
    command -v "$t" >/dev/null 2>&1 && { echo "$t"; return; }
  done
  echo "no $1 for clang $MAJOR (Debian: llvm-$MAJOR)" >&2
  exit 1
}
PROFDATA="$(tool llvm-profdata)"
COV="$(tool llvm-cov)"

if [ ! -f "$BUILD/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVALKORAN_FUZZ=ON -DVALKORAN_FUZZ_COVERAGE=ON -DVALKORAN_TESTS=OFF -DVALKORAN_BENCH=OFF >&2
fi
cmake --build "$BUILD" -j2 --target fuzz-targets >&2

# --- measuring -------------------------------------------------------------------------

WORK="$(mktemp -d "${TMPDIR:-/tmp}/valkoran-fuzz-cov.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
export VALKORAN_FUZZ_CHECKS=report

# The lines and branches of one reader in an llvm-cov listing, as "covered total covered
# total". A line or a branch shown twice (a function and a lambda inside it) counts once.
count_listing() {
  awk '
    /^ *[0-9]+\|/ {
      split($0, f, "|"); n = f[1] + 0; c = f[2]; gsub(/ /, "", c)
      if (c == "") next
      lines[n] = lines[n] || (c != "0")
      next
    }
    /Branch \(/ {
      match($0, /Branch \([0-9]+:[0-9]+\)/); at = substr($0, RSTART, RLENGTH)
      if ($0 ~ /Folded/) next
      match($0, /True: [^,]+/); t = substr($0, RSTART + 6, RLENGTH - 6)
      match($0, /False: [^\]]+/); e = substr($0, RSTART + 7, RLENGTH - 7)
      yes[at] = yes[at] || (t != "0"); no[at] = no[at] || (e != "0")
    }
    END {
      for (n in lines) { ln++; lc += lines[n] }
      for (b in yes) { bn += 2; bc += yes[b] + no[b] }
      print lc + 0, ln + 0, bc + 0, bn + 0
    }'
}

# A reader is a source file, or FILE@REGEX for the functions of FILE whose (mangled)
# names match REGEX.
listing() {
  local bin="$1" profile="$2" reader="$3" file="${3%%@*}" args=()
  [[ "$reader" == *@* ]] && args+=(-name-regex="${reader#*@}")
  "$COV" show "$bin" -instr-profile="$profile" -show-branches=count "${args[@]}" "$ROOT/$file"
}

# Runs target $1 once over corpus folder $2 and prints "lines-covered lines branches-covered
# branches" of its readers.
measure() {
  local t="$1" dir="$2" run="$WORK/$1" reader
  rm -f "$run"/measure-*.profraw
  LLVM_PROFILE_FILE="$run/measure-%p.profraw" TMPDIR="$run/tmp" \
    "$BUILD/fuzz/$t" -runs=0 -max_len=4096 -timeout=25 -rss_limit_mb=2048 -artifact_prefix="$run/findings/" \
    "$dir" >"$run/measure.log" 2>&1 || {
    echo "$t failed on its corpus; see $run/measure.log" >&2
    cat "$run/measure.log" >&2
    return 1
  }
  "$PROFDATA" merge -sparse -o "$run/measure.profdata" "$run"/measure-*.profraw
  grep -h "^fuzz check failed" "$run/measure.log" >>"$run/checks" || true
  for reader in ${READERS[$t]}; do
    listing "$BUILD/fuzz/$t" "$run/measure.profdata" "$reader" | count_listing
  done | awk '{ lc += $1; ln += $2; bc += $3; bn += $4 } END { print lc, ln, bc, bn }'
}

# The reader's covered lines and branch directions in a listing, one key a line.
covered_keys() {
  awk -v reader="$1" '
    /^ *[0-9]+\|/ {
      split($0, f, "|"); c = f[2]; gsub(/ /, "", c)
      if (c != "" && c != "0") print reader " L" f[1] + 0
      next
    }
    /Branch \(/ && !/Folded/ {
      match($0, /Branch \([0-9]+:[0-9]+\)/); at = substr($0, RSTART + 7, RLENGTH - 8)
      match($0, /True: [^,]+/); t = substr($0, RSTART + 6, RLENGTH - 6)
      match($0, /False: [^\]]+/); e = substr($0, RSTART + 7, RLENGTH - 7)
      if (t != "0") print reader " B" at "+"
      if (e != "0") print reader " B" at "-"
    }'
}

# The keys target $1 reaches on the inputs in folder $2, into file $3.
reached() {
  local t="$1" dir="$2" out="$3" run="$WORK/$1" reader
  rm -f "$run"/keys-*.profraw
  LLVM_PROFILE_FILE="$run/keys-%p.profraw" TMPDIR="$run/tmp" "$BUILD/fuzz/$t" -runs=0 -max_len=4096 \
    -timeout=25 -rss_limit_mb=2048 -artifact_prefix="$run/findings/" "$dir" >/dev/null 2>&1 || true
  "$PROFDATA" merge -sparse -o "$run/keys.profdata" "$run"/keys-*.profraw
  for reader in ${READERS[$t]}; do
    listing "$BUILD/fuzz/$t" "$run/keys.profdata" "$reader" | covered_keys "$reader"
  done | sort -u >"$out"
}

# Adds to the committed corpus of $1 the inputs of its grown corpus that reach more of
# the reader: the candidates are the inputs libFuzzer's merge keeps (new coverage
# anywhere in the program), each then measured on the reader alone.
add_seeds() {
  local t="$1" run="$WORK/$1" f added=0
  rm -rf "$run/merged" "$run/one" && mkdir -p "$run/merged" "$run/one"
  cp -r "$CORPUS/$t/." "$run/merged/"
  LLVM_PROFILE_FILE="$run/merge-%p.profraw" TMPDIR="$run/tmp" "$BUILD/fuzz/$t" -merge=1 -use_counters=0 -max_len=4096 -timeout=25 -rss_limit_mb=2048 \
    -artifact_prefix="$run/findings/" "$run/merged" "$run/corpus" >"$run/merge.log" 2>&1 || true
  reached "$t" "$CORPUS/$t" "$run/base.keys"
  while read -r _ f; do
    [ -e "$CORPUS/$t/$f" ] && continue
    rm -f "$run/one/"* && cp "$run/merged/$f" "$run/one/"
    reached "$t" "$run/one" "$run/one.keys"
    if [ -n "$(comm -13 "$run/base.keys" "$run/one.keys")" ]; then
      cp "$run/merged/$f" "$CORPUS/$t/"
      sort -u "$run/base.keys" "$run/one.keys" -o "$run/base.keys"
      added=$((added + 1))
    fi
  done < <(cd "$run/merged" && find . -type f -printf '%s %P\n' | sort -n)
  echo "    $t: $added seeds added to $CORPUS/$t" >&2
}

# The reader files by name; a star marks a part of a file.
label() {
  local r out=""
  for r in ${READERS[$1]}; do
    out+="${out:++}$(basename "${r%%@*}")"
    [[ "$r" == *@* ]] && out+="*"
  done
  echo "$out"
}

percent() { awk -v c="$1" -v n="$2" 'BEGIN { if (n == 0) print "-"; else printf "%.1f", 100 * c / n }'; }

rows=()
for t in "${TARGETS[@]}"; do
  run="$WORK/$t"
  mkdir -p "$run/corpus" "$run/tmp" "$run/findings"
  cp -r "$CORPUS/$t/." "$run/corpus/"
  read -r l0 ln b0 bn < <(measure "$t" "$CORPUS/$t")
  seeds="$(find "$CORPUS/$t" -type f | wc -l)"
  echo "--- $t ($(label "$t")): committed corpus of $seeds: lines $l0/$ln, branches $b0/$bn" >&2

  l="$l0" b="$b0" elapsed=0 settled=0 still=0
  args=(-max_len=4096 -timeout=25 -rss_limit_mb=2048 -artifact_prefix="$run/findings/")
  [ -f "$DICTS/$t.dict" ] && args+=(-dict="$DICTS/$t.dict")
  while [ "$ROUND" -gt 0 ] && [ "$still" -lt "$STILL" ] && [ "$elapsed" -lt "$MAX" ]; do
    LLVM_PROFILE_FILE="$run/fuzz.profraw" TMPDIR="$run/tmp" \
      "$BUILD/fuzz/$t" "${args[@]}" -max_total_time="$ROUND" "$run/corpus" >"$run/fuzz.log" 2>&1 || {
      grep -h "^fuzz check failed" "$run/fuzz.log" >>"$run/checks" || true
      echo "$t stopped on a finding (kept in $run/findings):" >&2
      grep -E "ERROR|fuzz check failed|runtime error" "$run/fuzz.log" | head -n 5 >&2 || true
      mkdir -p "$BUILD/findings/$t" && cp "$run/findings/"* "$run/fuzz.log" "$BUILD/findings/$t/" 2>/dev/null || true
      break
    }
    grep -h "^fuzz check failed" "$run/fuzz.log" >>"$run/checks" || true
    elapsed=$((elapsed + ROUND))
    read -r nl _ nb _ < <(measure "$t" "$run/corpus")
    if [ "$nl" -gt "$l" ] || [ "$nb" -gt "$b" ]; then
      l="$nl" b="$nb" settled="$elapsed" still=0
    else
      still=$((still + 1))
    fi
    echo "    ${elapsed}s: lines $nl/$ln, branches $nb/$bn, corpus $(find "$run/corpus" -type f | wc -l)" >&2
  done

  [ "$ADD" = 1 ] && add_seeds "$t"
  if [ "$KEEP" = 1 ]; then
    mkdir -p "$BUILD/grown/$t" "$BUILD/unreached"
    cp -r "$run/corpus/." "$BUILD/grown/$t/"
    measure "$t" "$run/corpus" >/dev/null
    for reader in ${READERS[$t]}; do
      listing "$BUILD/fuzz/$t" "$run/measure.profdata" "$reader"
    done >"$BUILD/unreached/$t.txt"
  fi
  failed=0
  if [ -s "$run/checks" ]; then
    failed="$(sort -u "$run/checks" | wc -l)"
    sort -u "$run/checks" | sed "s/^/    $t: /" >&2
  fi
  rows+=("$(printf '%-20s %-30s %6s %6s   %6s %6s   %8s %8s %7s' "$t" "$(label "$t")" \
    "$(percent "$l0" "$ln")" "$(percent "$b0" "$bn")" "$(percent "$l" "$ln")" "$(percent "$b" "$bn")" \
    "${settled}s" "${elapsed}s" "$failed")")
done

printf '\n%-20s %-30s %6s %6s   %6s %6s   %8s %8s %7s\n' "" "" "corpus" "" "fuzzed" "" "grew" "" "broken"
printf '%-20s %-30s %6s %6s   %6s %6s   %8s %8s %7s\n' target reader lines% br% lines% br% until ran checks
for r in "${rows[@]}"; do echo "$r"; done
echo "(* the reader's functions in that file; \"grew until\": the last round that added coverage)"
