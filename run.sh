#!/usr/bin/env bash
# Runs the program after installing what is missing and building.
#   ./run.sh cli [OPTIONS] COMMAND ...   the command-line tool (e.g. ./run.sh cli --demo read)
#   ./run.sh sim [OPTIONS]               the simulated ESC (esc-sim --link PATH ...)
#   ./run.sh bench                       the wire benchmark against the paced simulator
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
install_missing
build
what="${1:-cli}"
[ $# -gt 0 ] && shift
case "$what" in
  cli) exec "$BUILD/bin/valkoran-cli" "$@" ;;
  sim) exec "$BUILD/bin/esc-sim" "$@" ;;
  bench) exec "$BUILD/bin/wire-bench" "$@" ;;
  *) echo "usage: ./run.sh cli|sim|bench [ARGS...]" >&2; exit 2 ;;
esac
