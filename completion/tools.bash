# Bash completion for the suite's command-line tools, pursexport, pursreport and pursadd:
# their options (long ones also as unique beginnings, with a value after = or as the next
# word), the values of the options that have a fixed few, and file and directory names for
# the files and directories.
#
# Installed as bash-completion/completions/pursexport, .../pursreport and .../pursadd, where
# the bash-completion package loads it the first time one of the commands is completed; it
# also works without that package's helpers: source completion/tools.bash from the source
# tree.
#
# Each command's options are one table, a word each, with a trailing = on those that take a
# value. The tables are the commands' own --help options: tests/completion checks that
# every option --help prints is here.

# Completes the word under the cursor from the table $1 and returns 1; or, when that word
# is the value of an option that takes one, sets option to the option's full name (-f,
# --format) and cur to the value so far, and returns 0, for the caller to complete. An
# operand, a word that is neither an option nor a value (and every word after --), is
# completed as a file name, or with nothing when $2 is "none": the command's operands are
# no files. The caller declares cur, prev, words, cword, split and option local.
_purs_complete_word() {
    local table=$1 operands=${2-files}
    if declare -F _init_completion >/dev/null; then
        _init_completion -s || return 1
    else
        COMPREPLY=()
        words=("${COMP_WORDS[@]}") cword=$COMP_CWORD
        cur=${words[cword]} prev=${words[cword - 1]} split=false
        # Bash breaks words at =: --format=j arrives as --format, =, j.
        if [[ $cur == = && $prev == --?* ]]; then
            cur='' split=true
        elif [[ $prev == = && $cword -ge 2 && ${words[cword - 2]} == --?* ]]; then
            prev=${words[cword - 2]} split=true
        fi
    fi

    # After -- every word is an operand.
    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _purs_operands "$operands"
            return 1
        fi
    done

    # The option before the word, as getopt_long reads it: the exact name, or a long
    # option's unique beginning.
    local entry match='' count=0
    if [[ $prev == -?* ]]; then
        for entry in $table; do
            if [[ ${entry%=} == "$prev" ]]; then
                match=$entry count=1
                break
            fi
            if [[ $prev == --?* && $entry == "$prev"* ]]; then
                match=$entry count=$((count + 1))
            fi
        done
        [[ $count == 1 ]] || match=''
    fi
    if [[ $match == *= ]]; then
        option=${match%=}
        return 0
    fi
    # A value after = to an option that takes none, or to no option: nothing to offer.
    [[ $split == true ]] && return 1

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${table//=/}" -- "$cur")
    else
        _purs_operands "$operands"
    fi
    return 1
}

# An operand, in COMPREPLY: the file names that begin with $cur, or nothing for "none".
_purs_operands() {
    COMPREPLY=()
    [[ $1 == none ]] || _purs_files
}

# The file and directory names that begin with $cur, in COMPREPLY.
_purs_files() {
    COMPREPLY=()
    if declare -F _filedir >/dev/null; then
        _filedir
    else
        # Marked as file names, readline quotes them and puts / after a directory.
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}

# The directory names that begin with $cur, in COMPREPLY.
_purs_directories() {
    COMPREPLY=()
    if declare -F _filedir >/dev/null; then
        _filedir -d
    else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    fi
}

# The words given that begin with $cur, in COMPREPLY.
_purs_values() {
    mapfile -t COMPREPLY < <(compgen -W "$*" -- "$cur")
}

_pursexport() {
    local cur prev words cword split option
    _purs_complete_word '-f= --file= -o= --output= --format= --year= --begin= --end= --wrap-year
        --sort --account-prefix= --cash-account= --declare --guard-formulas --skip-bad
        -h --help -V --version' || return 0
    case $option in
        -f | --file | -o | --output) _purs_files ;;
        --format) _purs_values csv journal beancount ;;
    esac
    return 0
}
complete -F _pursexport pursexport

_pursreport() {
    local cur prev words cword split option
    _purs_complete_word '-f= --file= -p= --period= --begin= --end= --by= --top= --compare
        --budget= --html= --format= --year= --wrap-year --skip-bad --today=
        --check --codes
        -h --help -V --version' || return 0
    case $option in
        -f | --file | --budget | --html) _purs_files ;;
        --by) _purs_values category person item month ;;
        --format) _purs_values text csv ;;
    esac
    return 0
}
complete -F _pursreport pursreport

# pursadd's operands are the five answers (a date, an amount, three texts), not files; an
# answer such as -6 begins with - and is completed with nothing, as no option begins so.
_pursadd() {
    local cur prev words cword split option
    _purs_complete_word '-b= --batch= --separator= -n --dry-run -u --undo-last -d= --directory=
        --today= -h --help -V --version' none || return 0
    case $option in
        -b | --batch) _purs_files ;;
        -d | --directory) _purs_directories ;;
    esac
    return 0
}
complete -F _pursadd pursadd
