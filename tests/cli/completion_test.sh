#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Asks the bash completion of valkoran-cli for the completions of typed lines, as bash
# does on TAB (COMP_LINE up to the cursor; the function answers with the part after
# the last '=' or ':', which is what readline replaces), and compares them with what
# the program takes.
#   completion_test.sh COMPLETION_SCRIPT VALKORAN_CLI_DIR
set -uo pipefail
source "$1"
export PATH="$2:$PATH"
COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/club-track.json" "$work/club-race.json"

failures=0
# expect LINE EXPECTED... : the completions, in any order
expect()
{
    local line=$1
    shift
    COMP_LINE=$line COMP_POINT=${#line}
    COMPREPLY=()
    _valkoran_cli
    local got want
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
    if [[ $got != "$want" ]]; then
        echo "FAIL '$line'"
        echo "  want: $want"
        echo "  got:  $got"
        ((failures++))
    fi
}

# The parameters send takes (docs/cli.md), and the values each list has.
params=(Runningmode= ThresholdVCellLiPoCutoff= TPX3= QLR3= ABS= PercentDragBrake= ThrottlePercentReverse=
        NeturalRange= OverHeatProtection= SuperchargerSlopeRate= SuperchargerTiming= BoostStartRPM=
        SuperchargerDelay= BoostTimingAcceleration= MotorRotation=)

expect "valkoran-cli " ports read send defaults save load motor-turn monitor recommend firmware help
expect "valkoran-cli --q" --quiet
expect "valkoran-cli --ver" --version
expect "valkoran-cli --demo=" pro stock hybrid drift club
expect "valkoran-cli --demo=hy" hybrid
expect "valkoran-cli --demo=hybrid re" read recommend
expect "valkoran-cli --port /dev/nul" /dev/null
expect "valkoran-cli --port /dev/null --choose Valkoran-R mo" motor-turn monitor
expect "valkoran-cli send " "${params[@]}" --help
expect "valkoran-cli --demo send Su" SuperchargerSlopeRate= SuperchargerTiming= SuperchargerDelay=
expect "valkoran-cli send ABS=" 1 2 3 4 5 6 7 8 9 10 11 12 Custom:
expect "valkoran-cli send ABS=1" 1 10 11 12
expect "valkoran-cli send ABS=Cu" Custom:
expect "valkoran-cli send QLR3=" 1 2 3 4 5 6 7 8 9
expect "valkoran-cli send OverHeatProtection=" 1 2
expect "valkoran-cli send TPX3=C" Custom:
expect "valkoran-cli send MotorRotation=" CW CCW
expect "valkoran-cli send ABS=Custom:45 MotorRotation=CC" CCW
expect "valkoran-cli help s" send save
expect "valkoran-cli save $work/club-t" "$work/club-track.json"
expect "valkoran-cli --demo load $work/club-" "$work/club-track.json" "$work/club-race.json"
expect "valkoran-cli monitor --s" --seconds
expect "valkoran-cli read --h" --help

if ((failures)); then
    echo "$failures completion case(s) failed"
    exit 1
fi
echo "bash completion: all cases passed"
