#!/usr/bin/env bash
# cpack -G DEB builds purslog_VERSION_ARCH.deb holding the programs in usr/bin, their
# gzipped manual pages in usr/share/man/man1 and the command-line tools' bash completion in
# usr/share/bash-completion/completions, with the control fields a Debian user needs, and
# lintian reports no error and no warning about it.
# usage: check_package.sh BUILD_DIR --installed=a,b --missing=c --completions=a,b VERSION
set -uo pipefail
here=$(dirname "$0")
. "$here/common.sh"
for tool in cpack dpkg-deb; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is not installed: the Debian package cannot be built here;" \
             "scripts/deps tests installs it, or leave the package test out with ctest -LE package"
        exit 1
    fi
done
parse_programs "$2" "$3"
parse_completions "$4"
version=$5
make_scratch "$1" purslog-package

# In a Makefile build tree cpack first makes the "preinstall" target, which builds the whole
# project; from inside a test run that would race with the other tests. Naming a generator
# without that target packages what is built, as `cmake --install` does.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" -D CPACK_CMAKE_GENERATOR=Ninja \
        >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    problem "cpack -G DEB failed"
    exit 1
fi
debs=("$scratch"/purslog_"$version"_*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    ls -l "$scratch"
    problem "expected one purslog_${version}_ARCH.deb"
    exit 1
fi
deb=${debs[0]}
echo "built $(basename "$deb")"

listing=$(dpkg-deb -c "$deb")
# Field 1 is the mode, field 6 the path.
mode_of() { awk -v path="$1" '$6 == path { print $1 }' <<<"$listing"; }
for p in "${programs[@]}"; do
    mode=$(mode_of "./usr/bin/$p")
    if [ -z "$mode" ]; then
        problem "usr/bin/$p is not in the package"
    elif [ "$mode" != "-rwxr-xr-x" ]; then
        problem "usr/bin/$p has mode $mode, not -rwxr-xr-x"
    fi
    mode=$(mode_of "./usr/share/man/man1/$p.1.gz")
    if [ -z "$mode" ]; then
        problem "usr/share/man/man1/$p.1.gz is not in the package"
    elif [ "$mode" != "-rw-r--r--" ]; then
        problem "usr/share/man/man1/$p.1.gz has mode $mode, not -rw-r--r--"
    fi
done
for c in "${completions[@]}"; do
    mode=$(mode_of "./usr/share/bash-completion/completions/$c")
    if [ -z "$mode" ]; then
        problem "usr/share/bash-completion/completions/$c is not in the package"
    elif [ "$mode" != "-rw-r--r--" ]; then
        problem "usr/share/bash-completion/completions/$c has mode $mode, not -rw-r--r--"
    fi
done
for f in README.md copyright changelog.gz; do
    [ -n "$(mode_of "./usr/share/doc/purslog/$f")" ] || problem "usr/share/doc/purslog/$f is not in the package"
done
if grep -v ' root/root ' <<<"$listing" | grep -q .; then
    problem "files not owned by root/root:"
    grep -v ' root/root ' <<<"$listing"
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = purslog ] || problem "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || problem "Version is '$(field Version)', not $version"
[ "$(field Section)" = utils ] || problem "Section is '$(field Section)', not utils"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    problem "Architecture is '$(field Architecture)'"
maintainer=$(field Maintainer)
[[ "$maintainer" == *"<"*"@"*">" ]] || problem "Maintainer '$maintainer' has no address"
[ -n "$(field Description)" ] || problem "no Description"
depends=$(field Depends)
echo "Depends: $depends"
[[ "$depends" == *libc6* ]] || problem "Depends lacks libc6"
for p in "${programs[@]}"; do
    if ! command_line_tool "$p"; then
        [[ "$depends" == *libncursesw6* ]] || problem "Depends lacks libncursesw6 ($p uses it)"
        break
    fi
done

if command -v lintian >/dev/null; then
    # Its findings are on stdout; stderr holds its own complaints (such as running as root).
    if ! lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>"$scratch/lintian.err" ||
            grep -Eq '^[EW]: ' "$scratch/lintian.log"; then
        cat "$scratch/lintian.log" "$scratch/lintian.err"
        problem "lintian reports errors or warnings (or did not run)"
    else
        cat "$scratch/lintian.log"
    fi
else
    problem "lintian is not installed: the package's lint is not checked;" \
            "scripts/deps tests installs it, or leave the package tests out with ctest -LE package"
fi

exit "$fail"
