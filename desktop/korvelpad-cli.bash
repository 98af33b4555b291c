# bash completion for korvelpad-cli
_korvelpad_cli()
{
    local cur prev words cword
    _init_completion || return

    local commands="create tree agenda due export-note import-note report birthdays search import-favorites export-favorites import-ics export-ics import-vcard export-vcard backup restore import-csv import-treepad import-keynote compact"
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
        --to)
            # restore's file, export-ics's day
            [[ ${words[1]} == restore ]] && _filedir mdb
            return
            ;;
        --parent | --at | --from | --id)
            return
            ;;
        --separator)
            COMPREPLY=($(compgen -W ", ';' tab" -- "$cur"))
            return
            ;;
        --map)
            COMPREPLY=($(compgen -W "auto" -- "$cur"))
            return
            ;;
        --version)
            [[ ${words[1]} == export-vcard ]] && COMPREPLY=($(compgen -W "3.0 4.0" -- "$cur"))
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
        import-ics) options+=" --db" ;;
        export-ics) options+=" --db --from --to" ;;
        import-vcard) options+=" --db --parent" ;;
        export-vcard) options+=" --db --id --version" ;;
        backup) options+=" --db" ;;
        restore) options+=" --to" ;;
        import-csv) options+=" --db --map --separator --parent" ;;
        import-treepad | import-keynote) options+=" --db --parent" ;;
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
        import-ics | export-ics) _filedir ics ;;
        import-vcard | export-vcard) _filedir '@(vcf|vcard)' ;;
        backup | restore) _filedir zip ;;
        import-csv) _filedir '@(csv|CSV|txt|tsv)' ;;
        import-treepad) _filedir hjt ;;
        import-keynote) _filedir knt ;;
    esac
} &&
    complete -F _korvelpad_cli korvelpad-cli
