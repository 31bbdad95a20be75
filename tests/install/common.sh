# Shared by the install and package checks: arguments, a scratch directory removed on
# exit, and the build tree's install_manifest.txt kept as the user's last install left it.

fail=0
problem() { echo "FAIL: $*"; fail=1; }

# usage: parse_programs --installed=a,b --missing=c
parse_programs() {
    local installed=${1#--installed=} missing=${2#--missing=}
    IFS=, read -r -a programs <<<"$installed"
    IFS=, read -r -a missing_programs <<<"$missing"
    local p
    for p in "${missing_programs[@]}"; do
        [ -n "$p" ] && echo "skipping $p: the build defines no target $p yet"
    done
    if [ "${#programs[@]}" -eq 0 ]; then
        echo "no program target exists yet: nothing to check"
        exit 77
    fi
}

# Whether the program is a command-line tool, which needs no terminal and no curses, rather
# than a screen program.
# usage: command_line_tool PROGRAM
command_line_tool() {
    case $1 in
        pursexport | pursreport | pursadd) return 0 ;;
        *) return 1 ;;
    esac
}

# usage: parse_completions --completions=a,b; sets completions, the commands whose bash
# completion is installed
parse_completions() {
    IFS=, read -r -a completions <<<"${1#--completions=}"
}

# usage: make_scratch BUILD_DIR NAME; sets $scratch
make_scratch() {
    build=$1
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/$2.XXXXXX")
    manifest=$build/install_manifest.txt
    if [ -f "$manifest" ]; then cp -p "$manifest" "$scratch/.manifest"; fi
    trap 'restore_manifest; rm -rf "$scratch"' EXIT
}

restore_manifest() {
    if [ -f "$scratch/.manifest" ]; then
        cp -p "$scratch/.manifest" "$manifest"
    else
        rm -f "$manifest"
    fi
}
