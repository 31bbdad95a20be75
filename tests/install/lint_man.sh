#!/usr/bin/env bash
# Lints the manual pages with one linter; any warning or error fails. Each page's .TH must
# name the program in capitals, section 1 and this version as its source.
# usage: lint_man.sh mandoc|groff VERSION PAGE...
set -uo pipefail
linter=$1 version=$2
shift 2
case $linter in
    mandoc) package=mandoc ;;
    groff) package=groff-base ;;
    *) echo "unknown linter $linter"; exit 2 ;;
esac
if ! command -v "$linter" >/dev/null; then
    echo "FAIL: $linter is not installed (Debian package $package): pages not linted;" \
         "scripts/deps tests installs it, or leave the man tests out with ctest -LE man"
    exit 1
fi

fail=0
for page in "$@"; do
    name=$(basename "$page" .1)
    if [ ! -f "$page" ]; then
        echo "FAIL: $page is missing"; fail=1; continue
    fi
    case $linter in
        mandoc)
            out=$(mandoc -T lint -W warning "$page" 2>&1)
            rc=$?
            # Style notes are shown but do not fail: "referenced manual not found"
            # depends on what this machine has installed.
            style=$(mandoc -T lint -W style "$page" 2>&1 | grep STYLE)
            [ -n "$style" ] && echo "$style"
            ;;
        groff)
            out=$(LC_ALL=C.UTF-8 groff -ww -z -man -Tutf8 "$page" 2>&1)
            rc=$?
            ;;
    esac
    if [ "$rc" -ne 0 ] || [ -n "$out" ]; then
        echo "FAIL: $linter on $page (status $rc):"
        echo "$out"
        fail=1
    fi
    th=$(grep -m1 '^\.TH ' "$page")
    want="^\.TH ${name^^} 1 [0-9]{4}-[0-9]{2}-[0-9]{2} \"purslog ${version//./\\.}\""
    if ! [[ "$th" =~ $want ]]; then
        echo "FAIL: $page: '$th' should read .TH ${name^^} 1 YYYY-MM-DD \"purslog $version\" ..."
        fail=1
    fi
done
[ "$fail" -eq 0 ] && echo "$linter: $# pages clean"
exit "$fail"
