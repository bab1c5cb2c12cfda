# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for valkoran-cli: options, commands, the parameters of send and
# their values (asked of valkoran-cli itself, so they are the ones it takes), demo
# profiles, and files for save, load and firmware.

# Fills _valkoran_cli_params with "NAME COUNT CUSTOM" lines from `valkoran-cli help send`.
_valkoran_cli_params=()

_valkoran_cli_load_params()
{
    local program=$1 line name="" count=0 custom=0 item
    _valkoran_cli_params=()
    while IFS= read -r line; do
        if [[ $line =~ ^([A-Za-z0-9]+)( \(.*\))?$ ]]; then
            [[ -n $name ]] && _valkoran_cli_params+=("$name $count $custom")
            name=${BASH_REMATCH[1]} count=0 custom=0
        elif [[ -n $name && $line == "    Custom:N"* ]]; then
            custom=1
        elif [[ -n $name && $line =~ ^\ \ \ \ [0-9]+:\  ]]; then
            for item in $line; do
                [[ $item =~ ^([0-9]+):$ ]] && ((BASH_REMATCH[1] > count)) && count=${BASH_REMATCH[1]}
            done
        elif [[ -z $line ]]; then
            [[ -n $name ]] && _valkoran_cli_params+=("$name $count $custom")
            name=""
        fi
    done < <("$program" help send 2>/dev/null)
}

_valkoran_cli()
{
    COMPREPLY=()
    # The word under the cursor as typed, whole: readline splits it further at '=' and ':'.
    local line=${COMP_LINE:0:COMP_POINT} cur="" words
    read -ra words <<< "$line"
    [[ $line == *[[:space:]] ]] || { cur=${words[-1]}; unset 'words[-1]'; }

    local options="--port --demo --demo= --assets --internal --yes --no --choose --quiet --trace --help --version"
    local commands="ports read send defaults save load motor-turn monitor recommend firmware help"
    local profiles="pro stock hybrid drift club"

    # The command: the first word after the options (and their values).
    local i command="" after=0
    for ((i = 1; i < ${#words[@]}; i++)); do
        if [[ -n $command ]]; then
            ((after++))
            continue
        fi
        case ${words[i]} in
        --port | --assets | --choose) ((i++)) ;;
        -*) ;;
        *) command=${words[i]} ;;
        esac
    done

    local -a candidates=()
    local prev=""
    ((${#words[@]} > 0)) && prev=${words[-1]}
    if [[ -z $command ]]; then
        case $prev in
        --port)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "${cur:-/dev/tty}")
            return
            ;;
        --assets)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        --choose) return ;;
        esac
        if [[ $cur == --demo=* ]]; then
            candidates=($(compgen -P --demo= -W "$profiles" -- "${cur#--demo=}"))
        elif [[ $cur == -* ]]; then
            candidates=($(compgen -W "$options" -- "$cur"))
            [[ ${#candidates[@]} -eq 1 && ${candidates[0]} == *= ]] && compopt -o nospace 2>/dev/null
        else
            candidates=($(compgen -W "$commands" -- "$cur"))
        fi
    else
        case $command in
        send)
            local entry name count custom v
            [[ ${#_valkoran_cli_params[@]} -gt 0 ]] || _valkoran_cli_load_params "${words[0]}"
            if [[ $cur == *=* ]]; then
                name=${cur%%=*}
                if [[ $name == MotorRotation ]]; then
                    candidates=($(compgen -P "$name=" -W "CW CCW" -- "${cur#*=}"))
                fi
                for entry in "${_valkoran_cli_params[@]}"; do
                    read -r v count custom <<< "$entry"
                    [[ $v == "$name" ]] && ((count > 0)) || continue
                    local values=""
                    for ((i = 1; i <= count; i++)); do values+=" $i"; done
                    ((custom)) && values+=" Custom:"
                    candidates=($(compgen -P "$name=" -W "$values" -- "${cur#*=}"))
                done
                [[ ${#candidates[@]} -eq 1 && ${candidates[0]} == *: ]] && compopt -o nospace 2>/dev/null
            else
                local names=""
                for entry in "${_valkoran_cli_params[@]}"; do names+=" ${entry%% *}="; done
                candidates=($(compgen -W "$names --help" -- "$cur"))
                compopt -o nospace 2>/dev/null
            fi
            ;;
        save | load | firmware)
            if ((after == 0)) && [[ $cur != -* ]]; then
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
                return
            fi
            ((after == 0)) && candidates=($(compgen -W "--help" -- "$cur"))
            ;;
        help) ((after == 0)) && candidates=($(compgen -W "$commands" -- "$cur")) ;;
        monitor)
            if [[ $prev != --seconds ]]; then
                candidates=($(compgen -W "--seconds --help" -- "$cur"))
            fi
            ;;
        *) ((after == 0)) && candidates=($(compgen -W "--help" -- "$cur")) ;;
        esac
    fi

    # Readline replaces only the part after the last '=' or ':' of the word.
    local typed=$cur
    [[ $COMP_WORDBREAKS == *=* ]] && typed=${typed##*=}
    [[ $COMP_WORDBREAKS == *:* ]] && typed=${typed##*:}
    local strip=$((${#cur} - ${#typed})) c
    for c in "${candidates[@]}"; do COMPREPLY+=("${c:strip}"); done
}

complete -F _valkoran_cli valkoran-cli
