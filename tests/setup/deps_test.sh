#!/usr/bin/env bash
# scripts/deps on a simulated machine: dpkg-query, apt-get, sudo and id are stand-ins in a
# PATH that holds nothing else of the system's, so no package is ever installed or removed.
# Then the README's commands and package list, and .ci/run, against the script.
# usage: deps_test.sh SOURCE_DIR
set -uo pipefail
src=$(cd "$1" && pwd)
deps=$src/scripts/deps
bash=$(command -v bash)
fail=0
problem() { echo "FAIL: $*"; fail=1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/purs-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The stand-ins. $work/installed lists the installed packages; $work/log gets one line per
# apt-get call and per command sudo runs. FAKE_FAIL=update|install makes that apt-get step
# fail; FAKE_NOOP=1 makes install succeed without installing anything; FAKE_PASSWORD=1 makes
# sudo want a password (sudo -n true fails); FAKE_UID is what id -u prints.
mkdir "$work/bin"
for tool in env sed cat; do ln -s "$(command -v $tool)" "$work/bin/$tool"; done
grep=$(command -v grep)
cat >"$work/bin/dpkg-query" <<EOF
#!$bash
p=\${@: -1}
n=\$("$grep" -cx -- "\$p" "$work/installed")
[ "\$n" -gt 0 ] && { for ((i = 0; i < n; i++)); do printf 'ii \\n'; done; exit 0; }
echo "dpkg-query: no packages found matching \$p" >&2; exit 1
EOF
cat >"$work/bin/apt-get" <<EOF
#!$bash
echo "apt-get DEBIAN_FRONTEND=\${DEBIAN_FRONTEND-} \$*" >>"$work/log"
for a; do case \$a in update|install) step=\$a ;; esac; done
[ "\${FAKE_FAIL-}" = "\$step" ] && { echo "E: simulated failure" >&2; exit 100; }
if [ "\$step" = install ] && [ -z "\${FAKE_NOOP-}" ]; then
  for a; do case \$a in -*|install|Dpkg*) ;; *) echo "\$a" >>"$work/installed" ;; esac; done
fi
exit 0
EOF
cat >"$work/bin/sudo" <<EOF
#!$bash
[ "\$*" = "-n true" ] && { [ -z "\${FAKE_PASSWORD-}" ]; exit; }
echo "sudo \$*" >>"$work/log"
[ "\$1" = -n ] && shift
exec "\$@"
EOF
cat >"$work/bin/id" <<EOF
#!$bash
echo "\${FAKE_UID:-0}"
EOF
chmod +x "$work/bin"/*

programs=$("$deps" --list programs | awk '{print $2}')
tests=$("$deps" --list tests | awk '$1 == "tests" {print $2}')

# usage: run NAME "INSTALLED PACKAGES" "HIDDEN TOOLS" [VAR=VALUE...] -- ARGS...; sets $out, $rc, $log
run() {
    local name=$1 have=$2 hide=$3
    shift 3
    local vars=()
    while [ "$1" != -- ]; do vars+=("$1"); shift; done
    shift
    printf '%s\n' $have >"$work/installed"
    : >"$work/log"
    rm -rf "$work/path"; cp -a "$work/bin" "$work/path"
    for t in $hide; do rm -f "$work/path/$t"; done
    out=$(env -i PATH="$work/path" "${vars[@]}" "$bash" "$deps" "$@" 2>&1 </dev/null)
    rc=$?
    log=$(cat "$work/log")
    case=$name
}
expect_rc() {
    if [ "$1" = 0 ] && [ "$rc" -ne 0 ]; then problem "$case: exit $rc, wanted 0:"$'\n'"$out"; fi
    if [ "$1" != 0 ] && [ "$rc" -eq 0 ]; then problem "$case: exit 0, wanted a failure:"$'\n'"$out"; fi
}
expect_out() { [[ $out == *"$1"* ]] || problem "$case: output lacks '$1':"$'\n'"$out"; }
expect_log() { [[ $log == *"$1"* ]] || problem "$case: apt-get/sudo calls lack '$1':"$'\n'"$log"; }
expect_no_calls() { [ -z "$log" ] || problem "$case: wanted no apt-get/sudo call, got:"$'\n'"$log"; }

# Everything there: nothing is updated or installed.
run "all installed" "$programs $tests" "" -- tests
expect_rc 0; expect_no_calls; expect_out "every package for tests is installed"
# A package installed for two architectures (multiarch) counts as installed.
run "multiarch" "$programs libncurses-dev" "" -- programs
expect_rc 0; expect_no_calls

# A fresh machine as root: one update, one install of exactly what is missing, each package
# named with its reason, non-interactive; the tests group brings the programs' packages.
run "fresh, root" "make" "" -- tests
expect_rc 0
expect_out "hledger             reads the hledger journal"
expect_out "libncurses-dev      ncursesw"
want=$(printf '%s\n' $programs $tests | grep -vx make | awk '!seen[$0]++' | tr '\n' ' ')
expect_log "apt-get DEBIAN_FRONTEND=noninteractive -q -y"
[ "$(grep -c ' update' <<<"$log")" = 1 ] || problem "$case: wanted one apt-get update:"$'\n'"$log"
got=$(grep ' install ' <<<"$log" | sed 's/.* install //')
[ "$got " = "$want" ] || problem "$case: installed '$got', wanted '$want'"
[[ $log == *update*install* ]] || problem "$case: update must come before install:"$'\n'"$log"

# Not root: through sudo, and with no terminal sudo may not ask for a password.
run "fresh, user with sudo" "" "" FAKE_UID=1000 -- programs
expect_rc 0; expect_log "sudo -n env DEBIAN_FRONTEND=noninteractive apt-get"

# The failures: each exits non-zero and says why, naming what was not installed.
run "user without sudo" "" "sudo" FAKE_UID=1000 -- programs
expect_rc 1; expect_no_calls; expect_out "not root and sudo is not installed"; expect_out "libncurses-dev"
run "sudo wants a password, no terminal" "" "" FAKE_UID=1000 FAKE_PASSWORD=1 -- programs
expect_rc 1; expect_no_calls; expect_out "sudo wants a password"
run "no apt-get" "" "apt-get" -- programs
expect_rc 1; expect_out "apt-get not found"; expect_out "cmake"
run "no dpkg-query" "" "dpkg-query" -- programs
expect_rc 1; expect_no_calls; expect_out "not a Debian system"
run "no network" "" "" FAKE_FAIL=update -- programs
expect_rc 1; expect_out "apt-get update failed"; expect_out "g++"
[[ $log == *" install "* ]] && problem "$case: installed after a failed update"
run "install fails" "" "" FAKE_FAIL=install -- programs
expect_rc 1; expect_out "apt-get install failed"
run "install leaves them out" "" "" FAKE_NOOP=1 -- programs
expect_rc 1; expect_out "still not installed: g++ cmake make libncurses-dev"
run "unknown group" "" "" -- program
expect_rc 1; expect_no_calls; expect_out "unknown group 'program'"
run "no group" "" "" --
expect_rc 1; expect_no_calls; expect_out "name a group"

# --check reports and installs nothing.
run "check" "$programs" "" -- --check tests
expect_rc 1; expect_no_calls; expect_out "missing: libgtest-dev"; expect_out "scripts/deps tests installs them"
run "check, complete" "$programs" "" -- --check programs
expect_rc 0; expect_no_calls

# The README quotes `scripts/deps --list` as it prints: the two must agree.
readme=$src/README.md
quoted=$(awk '/as `scripts\/deps --list` prints/ {on=1; next}
              on && /^    / {sub(/^    /, ""); print; seen=1; next}
              on && seen && !/^ *$/ {exit}' "$readme")
listed=$("$deps" --list)
if [ "$quoted" != "$listed" ]; then
    problem "README's package list differs from scripts/deps --list:"
    diff <(echo "$quoted") <(echo "$listed")
fi

# The README's two commands start with the script, and CI runs the README's test command.
first=$(grep -m1 '^    scripts/deps programs && ' "$readme" | sed 's/^    //')
second=$(grep -m1 '^    scripts/deps tests && ' "$readme" | sed 's/^    //')
[[ $first == *"--target purslog && ./build/recorder/purslog" ]] ||
    problem "README's first command should install with scripts/deps programs, then build and start purslog: '$first'"
[[ $second == *"&& ctest --test-dir build --output-on-failure -j4" ]] ||
    problem "README's second command should install with scripts/deps tests, then build and run ctest: '$second'"
grep -qxF -- "$second" "$src/.ci/run" || problem ".ci/run does not run the README's test command '$second'"

[ "$fail" -eq 0 ] && echo "scripts/deps: every case as expected"
exit "$fail"
