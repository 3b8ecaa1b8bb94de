#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every C and C++ source and header is formatted as .clang-format
# says, and every Python file as black says (pyproject.toml) and clean for
# flake8 (.flake8), and every shell script clean for shellcheck; prints the
# differences and findings and fails when one is not.
# `clang-format -i FILE` and `black FILE` format a file.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/packages.sh clang-format black flake8 shellcheck

# The tracked files whose names match one of the given patterns.
tracked() {
    local patterns=("$@")
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -- "${patterns[@]}"
    else
        local names=()
        for pattern in "${patterns[@]}"; do names+=(-o -name "$pattern"); done
        find . -path ./build -prune -o -type f \( "${names[@]:1}" \) -print
    fi
}

mapfile -t files < <(tracked '*.c' '*.cpp' '*.h')
clang-format --dry-run --Werror "${files[@]}"
echo "clang-format: ${#files[@]} files formatted"

mapfile -t python < <(tracked '*.py')
black --check --diff --quiet "${python[@]}"
flake8 "${python[@]}"
echo "black and flake8: ${#python[@]} files formatted and clean"

# Shell scripts: those named *.sh, and the others that start with a shell's #!
# line (.ci/run, the launcher's template). -x follows the files they source.
mapfile -t shell < <(
    tracked '*' | while read -r file; do
        case $file in
        *.sh) echo "$file" ;;
        *) head -n1 -- "$file" | grep -qE '^#!.*[/ ](ba)?sh$' && echo "$file" ;;
        esac
    done
)
shellcheck -x "${shell[@]}"
echo "shellcheck: ${#shell[@]} shell scripts clean"
