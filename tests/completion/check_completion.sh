#!/usr/bin/env bash
# The bash completion of the command-line tools, sourced in this non-interactive bash and
# called as bash calls it: COMP_WORDS, COMP_CWORD, COMP_LINE and COMP_POINT of a command
# line with the cursor at its end, the words broken at = as bash breaks them. Checks the
# completions of options and of their values, file names, and that every option a program's
# --help prints is offered and takes a value exactly when --help shows one.
# usage: check_completion.sh COMPLETION_FILE HELPERS COMMAND=PROGRAM...
#   HELPERS is the bash-completion package's bash_completion, sourced first, or "none";
#   each COMMAND=PROGRAM names a command to check and the program built for it.
set -uo pipefail
completion=$1 helpers=$2
shift 2
fail=0
problem() { echo "FAIL: $*"; fail=1; }

declare -A program
for arg; do program[${arg%%=*}]=${arg#*=}; done
[ -n "${program[pursexport]-}" ] || { echo "FAIL: no pursexport=PROGRAM given"; exit 1; }

if [ "$helpers" != none ]; then
    # shellcheck source=/dev/null
    . "$helpers" || { echo "FAIL: sourcing $helpers failed"; exit 1; }
    declare -F _init_completion >/dev/null || { echo "FAIL: $helpers defines no _init_completion"; exit 1; }
    mode="with the bash-completion helpers"
else
    declare -F _init_completion >/dev/null && { echo "FAIL: _init_completion is defined already"; exit 1; }
    mode="without the bash-completion helpers"
fi
# shellcheck source=/dev/null
. "$completion" || { echo "FAIL: sourcing $completion failed"; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/purs-completion.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch ledger.dat lunch.csv 'my file.dat' ./-x.dat
mkdir old

# usage: complete_line LINE; the cursor at the end of LINE. Sets $got to the completions,
# sorted, one a line.
complete_line() {
    local line=$1 word
    local -a split
    read -r -a split <<<"$line"
    [[ $line == *' ' ]] && split+=('')
    COMP_WORDS=()
    for word in "${split[@]}"; do
        # As bash does: = is a word of its own, and what follows it another.
        while [[ $COMP_WORDBREAKS == *=* && $word == *=* ]]; do
            [ -n "${word%%=*}" ] && COMP_WORDS+=("${word%%=*}")
            COMP_WORDS+=('=')
            word=${word#*=}
        done
        [[ -n $word || ${COMP_WORDS[-1]} != = ]] && COMP_WORDS+=("$word")
    done
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line COMP_POINT=${#line}
    local spec function
    spec=$(complete -p "${COMP_WORDS[0]}" 2>/dev/null)
    function=$(sed -n 's/.* -F \([^ ]*\) .*/\1/p' <<<"$spec")
    if [ -z "$function" ]; then
        got="(no completion function registered for ${COMP_WORDS[0]})"
        return
    fi
    COMPREPLY=()
    local previous=${COMP_WORDS[COMP_CWORD - 1]} current=${COMP_WORDS[COMP_CWORD]}
    [ "$current" = = ] && current=''
    "$function" "${COMP_WORDS[0]}" "$current" "$previous"
    got=$( ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort -u)
}

# usage: expect LINE [COMPLETION...]; the completions exactly, in any order.
expect() {
    local line=$1
    shift
    complete_line "$line"
    local wanted
    wanted=$( (($#)) && printf '%s\n' "$@" | sort -u)
    [ "$got" = "$wanted" ] ||
        problem "'$line': got [${got//$'\n'/, }], wanted [${wanted//$'\n'/, }]"
}

all_files=(-x.dat ledger.dat lunch.csv 'my file.dat' old)

# Options by their beginnings; the values of an option after a blank or after =, also of an
# option given by its beginning; file names after the file options, as operands and after
# --, where a leading - is a file's; nothing for a free value or after = to an option that
# takes none.
expect 'pursexport --for'                 --format
expect 'pursexport -o - --wr'             --wrap-year
expect 'pursexport --format '             beancount csv journal
expect 'pursexport --format='             beancount csv journal
expect 'pursexport --format=j'            journal
expect 'pursexport --form j'              journal
expect 'pursexport --format=journal -o l' ledger.dat lunch.csv
expect 'pursexport --output=l'            ledger.dat lunch.csv
expect 'pursexport -f '                   "${all_files[@]}"
expect 'pursexport --file o'              old
expect 'pursexport my'                    'my file.dat'
expect 'pursexport --sort l'              ledger.dat lunch.csv
expect 'pursexport -- -'                  -x.dat
expect 'pursexport --year '
expect 'pursexport --begin=2'
expect 'pursexport --sort=x'

if [ -n "${program[pursreport]-}" ]; then
    expect 'pursreport --comp'         --compare
    expect 'pursreport --b l'          ledger.dat lunch.csv  # --begin, --by or --budget: a file
    expect 'pursreport --by '          category item month person
    expect 'pursreport --by=m'         month
    expect 'pursreport --top 5 --by p' person
    expect 'pursreport --format='      csv text
    expect 'pursreport --format c'     csv
    expect 'pursreport --budget l'     ledger.dat lunch.csv
    expect 'pursreport --html=m'       'my file.dat'
    expect 'pursreport -f '            "${all_files[@]}"
    expect 'pursreport --compare l'    ledger.dat lunch.csv
    expect 'pursreport -p '
    expect 'pursreport --top='
fi

# pursadd's answers are no files: nothing is offered for them, nor after --, where an answer
# may begin with -.
if [ -n "${program[pursadd]-}" ]; then
    expect 'pursadd --d'                --directory --dry-run
    expect 'pursadd --un'               --undo-last
    expect 'pursadd -b '                "${all_files[@]}"
    expect 'pursadd --batch=l'          ledger.dat lunch.csv
    expect 'pursadd -n --bat m'         'my file.dat'
    expect 'pursadd -d '                old
    expect 'pursadd --directory='       old
    expect 'pursadd --di o'             old
    expect 'pursadd --separator '
    expect 'pursadd --today='
    expect 'pursadd l'
    expect 'pursadd -6 12.50 l'
    expect 'pursadd -6'
    expect 'pursadd -- -'
fi

# Every option --help prints ("  -f, --file=FILE", "      --sort") is offered, and takes
# a value (the word after it is not an option) exactly when --help shows one.
for command in "${!program[@]}"; do
    if ! help=$("${program[$command]}" --help); then
        problem "$command --help failed"
        continue
    fi
    options=$(sed -nE 's/^  (-[[:alnum:]], |    )(--[[:alnum:]][[:alnum:]-]*)(=?).*/\2\3 \1/p' <<<"$help")
    [ -n "$options" ] || problem "$command --help shows no option"
    complete_line "$command -"
    offered=$got
    while read -r long short; do
        short=${short%,}
        for name in $short ${long%=}; do
            grep -qxF -- "$name" <<<"$offered" || problem "$command: $name (in --help) is not offered"
            complete_line "$command $name -"
            if [[ $long == *= ]] && grep -qxF -- --help <<<"$got"; then
                problem "$command: $name takes a value (--help), yet options are offered after it"
            elif [[ $long != *= ]] && ! grep -qxF -- --help <<<"$got"; then
                problem "$command: $name takes no value (--help), yet no option is offered after it"
            fi
        done
    done <<<"$options"
done

[ "$fail" -eq 0 ] && echo "completion of ${!program[*]} $mode: every case as expected"
exit "$fail"
