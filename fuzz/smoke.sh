#!/usr/bin/env bash
# Builds the fuzz targets with clang++ into BUILD_DIR and runs each for a short, bounded
# time from its seed corpus. Exits non-zero when a target crashes, breaks a property or
# trips a sanitizer; the input that did it is left in BUILD_DIR/findings/<target>/.
#   fuzz/smoke.sh BUILD_DIR [SECONDS_PER_TARGET [LIBFUZZER_FLAG...]]   (default 15 seconds)
# FUZZ_TARGETS="keys answers" runs only those targets.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [SECONDS_PER_TARGET [LIBFUZZER_FLAG...]]" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
build="$(mkdir -p "$1" && cd "$1" && pwd)"
seconds="${2:-15}"
shift $(($# < 2 ? $# : 2))
extra=("$@")
# Every target there is: one for each fuzz/NAME_fuzz.cpp.
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  targets=()
  for source in "$here"/*_fuzz.cpp; do
    name=${source##*/}
    targets+=("${name%_fuzz.cpp}")
  done
fi

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" >/dev/null
cmake --build "$build" -j "$(nproc)"

# Scratch files of the targets, and the corpus each run grows (kept from run to run), stay
# in the build dir; the seeds in the source tree are only read.
export TMPDIR="$build/tmp"
# A smaller quarantine keeps a run well under the memory limit (the default grows to ~550 MB).
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:quarantine_size_mb=64:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
status=0
for t in "${targets[@]}"; do
  rm -rf "$TMPDIR" "$build/findings/$t"
  mkdir -p "$TMPDIR" "$build/corpus/$t" "$build/findings/$t"
  log="$build/findings/$t/log.txt"
  printf '%-14s %ss ... ' "$t" "$seconds"
  if "$build/${t}_fuzz" "$build/corpus/$t" "$here/corpus/$t" \
       -max_total_time="$seconds" -timeout=5 -rss_limit_mb=512 -max_len=4096 \
       -artifact_prefix="$build/findings/$t/" -print_final_stats=1 "${extra[@]}" >"$log" 2>&1 \
     && ! grep -q -e 'runtime error' -e 'ERROR: AddressSanitizer' -e 'property broken' "$log"; then
    grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | awk '{print "ok, " $2 " runs"}'
  else
    echo "FAILED"
    tail -n 40 "$log"
    status=1
  fi
done
rm -rf "$TMPDIR"
exit "$status"
