#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window's contact sheets: for each demo ESC one PNG with every page (start, home,
# page buttons, each parameter page as ring and as bar, the Boost Guide) in both
# layouts, rendered offscreen. For a person to look at; not a test.
#   scripts/window-sheet.sh [OUT_DIR]      (default: build/window-sheet)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
OUT="${1:-$BUILD/window-sheet}"
cmake --build "$BUILD" -j2 --target valkoran esc-sim >&2
mkdir -p "$OUT"
for profile in pro stock hybrid drift; do
  QT_QPA_PLATFORM=offscreen "$BUILD/bin/valkoran" --demo-profile "$profile" --contact-sheet "$OUT/$profile.png" 2>/dev/null
  echo "$OUT/$profile.png"
done
