# bash completion for quilmar-font: its commands, each command's options,
# and file names. The commands and options come from the program's own
# help, so they never fall behind it.

_quilmar_font_commands() {
    "$1" --help 2>/dev/null | sed -n '/^Subcommands:/,$ s/^  \([a-z][a-z-]*\) .*/\1/p'
}

_quilmar_font_options() {
    "$1" help "$2" 2>/dev/null | sed -n '/^Options:/,/^$/ s/^ *\(-[^ ]*\).*/\1/p' | tr ',' '\n'
}

_quilmar_font() {
    local program=$1 current=${COMP_WORDS[COMP_CWORD]} command=""
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        -*) ;;
        *)
            command=${COMP_WORDS[i]}
            break
            ;;
        esac
    done
    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_quilmar_font_commands "$program") --help --version" -- "$current")
        return
    fi
    if [[ $command == help && $current != -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_quilmar_font_commands "$program")" -- "$current")
        return
    fi
    if [[ $current == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_quilmar_font_options "$program" "$command")" -- "$current")
        return
    fi
    mapfile -t COMPREPLY < <(compgen -f -- "$current")
    compopt -o filenames 2>/dev/null
}

complete -F _quilmar_font quilmar-font
