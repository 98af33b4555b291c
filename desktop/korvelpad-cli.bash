# bash completion for korvelpad-cli
_korvelpad_cli()
{
    local cur prev words cword
    _init_completion || return

    local commands="create tree agenda due export-note import-note report birthdays search import-favorites export-favorites compact"
    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    case $prev in
        --db)
            _filedir mdb
            return
            ;;
        --password-file)
            _filedir
            return
            ;;
        --parent | --at)
            return
            ;;
    esac

    local options="--help"
    case ${words[1]} in
        create) ;;
        tree) options+=" --db --ids" ;;
        agenda) options+=" --db" ;;
        due) options+=" --db --at" ;;
        export-note) options+=" --db --password-file" ;;
        import-note) options+=" --db --parent" ;;
        report) options+=" --db" ;;
        birthdays) options+=" --db --at" ;;
        search) options+=" --db" ;;
        import-favorites | export-favorites) options+=" --db" ;;
        compact) options+=" --db" ;;
        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    case ${words[1]} in
        create) _filedir mdb ;;
        export-note | import-note) _filedir '@(rtf|txt|htm|html)' ;;
        report) _filedir pdf ;;
        import-favorites | export-favorites) _filedir -d ;;
    esac
} &&
    complete -F _korvelpad_cli korvelpad-cli
