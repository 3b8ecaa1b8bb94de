#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every C and C++ source and header is formatted as .clang-format
# says, and every Python file as black says (pyproject.toml) and clean for
# flake8 (.flake8); prints the differences and fails when one is not.
# `clang-format -i FILE` and `black FILE` format a file.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/packages.sh clang-format black flake8

# The tracked files with one of the given endings.
tracked() {
    local patterns=("${@/#/*.}")
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -- "${patterns[@]}"
    else
        local names=()
        for pattern in "${patterns[@]}"; do names+=(-o -name "$pattern"); done
        find . -path ./build -prune -o -type f \( "${names[@]:1}" \) -print
    fi
}

mapfile -t files < <(tracked c cpp h)
clang-format --dry-run --Werror "${files[@]}"
echo "clang-format: ${#files[@]} files formatted"

mapfile -t python < <(tracked py)
black --check --diff --quiet "${python[@]}"
flake8 "${python[@]}"
echo "black and flake8: ${#python[@]} files formatted and clean"
