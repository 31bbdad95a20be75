#!/usr/bin/env bash
# The C++ sources keep the house format (.clang-format): clang-format changes nothing.
# Golden screens and case tables are fenced with "// clang-format off" and "on".
#   check_format.sh SOURCE_DIR
set -euo pipefail
cd "$1"
if ! command -v clang-format >/dev/null 2>&1; then
    echo "check_format: clang-format is missing (scripts/deps tests installs it)" >&2
    exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.hpp')
else
    mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.hpp' \) -print | sort)
fi
if ! clang-format --dry-run -Werror "${files[@]}"; then
    echo "check_format: run clang-format -i on the files above" >&2
    exit 1
fi
echo "check_format: ${#files[@]} files in the house format"
