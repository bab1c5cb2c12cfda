#!/usr/bin/env bash
# Builds everything and runs the test suite.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
install_missing
build
cd "$BUILD"
ctest -j2 --output-on-failure --timeout 300
