#!/usr/bin/env bash
# `cmake --install` into a scratch prefix installs exactly the programs, their gzipped
# manual pages (the same text as man/*.1), the command-line tools' bash completion under
# each command's name (completion/tools.bash), the README, the licence as copyright, the
# gzipped changelog and pursexport's hledger rules for its CSV, and the installed programs
# start and answer --version.
# usage: check_install.sh BUILD_DIR --installed=a,b --missing=c --completions=a,b
#                         BINDIR MANDIR DOCDIR DATADIR SOURCE_DIR
set -uo pipefail
here=$(dirname "$0")
. "$here/common.sh"
parse_programs "$2" "$3"
parse_completions "$4"
bindir=$5 mandir=$6 docdir=$7 datadir=$8 source=$9
completiondir=$datadir/bash-completion/completions
make_scratch "$1" purslog-install
prefix=$scratch/prefix

if ! cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log"
    problem "cmake --install failed"
    exit 1
fi

expected=()
for p in "${programs[@]}"; do
    expected+=("$bindir/$p" "$mandir/man1/$p.1.gz")
done
for c in "${completions[@]}"; do
    expected+=("$completiondir/$c")
done
expected+=("$docdir/README.md" "$docdir/copyright" "$docdir/changelog.gz" "$docdir/examples/pursexport.csv.rules")

actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
    problem "installed files differ from the expected set (< expected, > installed):"
    diff <(echo "$wanted") <(echo "$actual")
fi

for p in "${programs[@]}"; do
    exe=$prefix/$bindir/$p
    page=$prefix/$mandir/man1/$p.1.gz
    [ -x "$exe" ] || problem "$bindir/$p is not executable"
    if [ -f "$page" ]; then
        gzip -dc "$page" | cmp -s - "$source/man/$p.1" ||
            problem "$mandir/man1/$p.1.gz is not man/$p.1 gzipped"
    fi
done
for c in "${completions[@]}"; do
    if [ -f "$prefix/$completiondir/$c" ]; then
        cmp -s "$prefix/$completiondir/$c" "$source/completion/tools.bash" ||
            problem "$completiondir/$c differs from completion/tools.bash"
    fi
done
cmp -s "$prefix/$docdir/README.md" "$source/README.md" || problem "$docdir/README.md differs from README.md"
gzip -dc "$prefix/$docdir/changelog.gz" | cmp -s - "$source/cmake/changelog" ||
    problem "$docdir/changelog.gz is not cmake/changelog gzipped"
cmp -s "$prefix/$docdir/copyright" "$source/LICENSE" || problem "$docdir/copyright differs from LICENSE"
cmp -s "$prefix/$docdir/examples/pursexport.csv.rules" "$source/exporter/pursexport.csv.rules" ||
    problem "$docdir/examples/pursexport.csv.rules differs from exporter/pursexport.csv.rules"

# The installed programs load and start. The full-screen ones refuse, with a message and a
# non-zero status, when they are not on a terminal; each answers --version. The
# command-line tools need no terminal and load no curses (readelf comes with binutils, which
# the compiler needs).
for p in "${programs[@]}"; do
    exe=$prefix/$bindir/$p
    [ -x "$exe" ] || continue
    if ! out=$("$exe" --version 2>&1 </dev/null); then
        problem "$p --version failed: $out"
    fi
    if command_line_tool "$p"; then
        if ! needed=$(readelf -d "$exe" 2>&1); then
            problem "readelf -d $p failed (binutils): $needed"
        elif grep -Eq 'NEEDED.*\[lib(ncurses|tinfo)' <<<"$needed"; then
            problem "$p loads curses:"$'\n'"$(grep NEEDED <<<"$needed")"
        fi
        continue
    fi
    "$exe" </dev/null >"$scratch/out" 2>"$scratch/err"
    rc=$?
    if [ "$rc" -eq 0 ]; then
        problem "$p off a terminal exited 0"
    elif [ ! -s "$scratch/err" ]; then
        problem "$p off a terminal exited $rc without a message on stderr"
    elif [ "$rc" -ge 126 ]; then
        problem "$p did not start (status $rc): $(cat "$scratch/err")"
    fi
done

[ "$fail" -eq 0 ] && echo "installed: ${programs[*]}, their manual pages, the completion of ${completions[*]}, README.md, copyright, changelog.gz"
exit "$fail"
