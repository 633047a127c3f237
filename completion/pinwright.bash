# bash completion for pinwright

_pinwright() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # pinwright reads option words ignoring case, and so does this.
    case ${prev,,} in
    --type)
        mapfile -t COMPREPLY < <(compgen -W "DIL QUAD LINE BLOCK" -- "${cur^^}")
        return
        ;;
    --name | --package | --reference | --footprint | --datasheet | --description | --keywords | --fp_filters)
        COMPREPLY=()
        return
        ;;
    --library)
        # Folders, to go down into, and the libraries pinwright can add to,
        # their suffixes in any letter case as the program takes them.
        local IFS=$'\n' path
        COMPREPLY=()
        for path in $(compgen -f -- "$cur"); do
            if [[ -d $path || ${path,,} == *.lib || ${path,,} == *.kicad_sym ]]; then
                COMPREPLY+=("$path")
            fi
        done
        compopt -o filenames 2>/dev/null
        return
        ;;
    --units)
        mapfile -t COMPREPLY < <(compgen -W "port" -- "${cur,,}")
        return
        ;;
    --kicad_version)
        mapfile -t COMPREPLY < <(compgen -W "6 7 8 9 10" -- "$cur")
        return
        ;;
    --pins)
        local IFS=$'\n'
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        compopt -o filenames 2>/dev/null
        return
        ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "--help --version --name --type --quiet --auto_pin_type --klc --library --pins --print_table --package --units --reference --footprint --datasheet --description --keywords --fp_filters --kicad_version" -- "${cur,,}")
}

complete -F _pinwright pinwright
