#!/usr/bin/env bash
# Two builds of the same sources in two different folders give the same Debian package,
# byte for byte: the build paths are mapped out of the binaries and the archive times are
# SOURCE_DATE_EPOCH (the last commit's time, as a package build from a clone has it).
# usage: check_reproducible.sh SOURCE_DIR
set -uo pipefail
source=$1
for tool in cpack dpkg-deb; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is not installed: the Debian package cannot be built here;" \
             "scripts/deps tests installs it, or leave the package tests out with ctest -LE package"
        exit 1
    fi
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/purslog-reproducible.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

if git -C "$source" rev-parse >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct)
    files() { git -C "$source" ls-files -co --exclude-standard -z; }
else
    SOURCE_DATE_EPOCH=1798000000
    files() { (cd "$source" && find . -path ./build -prune -o -type f -print0); }
fi
export SOURCE_DATE_EPOCH

# The tests are off: only the programs go into the package.
package() {
    local dir=$1
    mkdir -p "$dir/src"
    files | (cd "$source" && xargs -0 cp --parents -t "$dir/src") || return 1
    cmake -S "$dir/src" -B "$dir/src/build" -DBUILD_TESTING=OFF >"$dir/log" 2>&1 &&
        cmake --build "$dir/src/build" -j3 >>"$dir/log" 2>&1 &&
        cpack -G DEB --config "$dir/src/build/CPackConfig.cmake" -B "$dir/out" >>"$dir/log" 2>&1
}
first=$scratch/one
second=$scratch/a-second-folder/with/a/longer/path
for dir in "$first" "$second"; do
    if ! package "$dir"; then
        cat "$dir/log"
        echo "FAIL: the package could not be built in $dir"
        exit 1
    fi
done
a=("$first"/out/purslog_*.deb)
b=("$second"/out/purslog_*.deb)
if cmp "${a[0]}" "${b[0]}"; then
    echo "the same package from both folders: $(basename "${a[0]}"), $(stat -c %s "${a[0]}") bytes"
    exit 0
fi
echo "FAIL: the two packages differ"
for deb in "${a[0]}" "${b[0]}"; do
    mkdir -p "$deb.x" && dpkg-deb -R "$deb" "$deb.x"
done
diff -r "${a[0]}.x" "${b[0]}.x"
exit 1
