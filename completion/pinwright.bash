# bash completion for pinwright

_pinwright() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # pinwright reads option words ignoring case, and so does this.
    case ${prev,,} in
    --type)
        mapfile -t COMPREPLY < <(compgen -W "DIL QUAD LINE" -- "${cur^^}")
        return
        ;;
    --name)
        COMPREPLY=()
        return
        ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "--help --name --type --quiet --auto_pin_type" -- "${cur,,}")
}

complete -F _pinwright pinwright
