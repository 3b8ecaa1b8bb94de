#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian packages with scripts/package.sh (of the last commit, or of
# the source package given) and checks them as a distribution would:
#   - lintian on the .changes, and with it the .dsc and every .deb: no tag up
#     to the pedantic level (errors, warnings, and the informational tags,
#     among which lintian reports missing hardening);
#   - hardening-check on every ELF file of the package: no "no";
#   - the copyright file is machine-readable (DEP-5);
#   - the AppStream metainfo, as shipped, passes appstreamcli validate
#     --no-net, alone and with the installed tree around it (desktop entry,
#     icon): no issue;
#   - the desktop entry passes desktop-file-validate without a word;
#   - debian/ names the home page and bug tracker that the metainfo names, and
#     the autopkgtest depends on the end-to-end tests' tools.
# Every check runs; the script fails at the end if any of them failed.
#
# Usage: scripts/package-check.sh [DSC]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/packages.sh lintian devscripts appstream desktop-file-utils python3-debian
bash scripts/package.sh "$@"
deb=$(echo build/package/kovra_*.deb)
changes=$(echo build/package/kovra_*.changes)

tree=$(mktemp -d)
trap 'rm -rf -- "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
failed=()

echo "== lintian $changes"
# Run as root, lintian says that it should not be: only a notice. The package
# follows the policy of Debian 13; Debian 12's lintian, older than that policy,
# only says that it does not know it (newer-standards-version).
lintian --info --display-info --pedantic --fail-on error,warning,info,pedantic \
    --suppress-tags newer-standards-version "$changes" || failed+=(lintian)

echo "== hardening-check"
# hardening-check finds stack clash protection only in the looped probes of
# very large stack frames: where the program has only short, unrolled probes it
# says "unknown", which is not a failure.
# Branch protection (BTI, PAC) exists on arm64 only; newer hardening-check asks
# for it on every architecture unless told not to.
# It still prints the line of a feature it was told not to ask for. (Its --help
# exits with a failure status.)
check_options=()
unasked='^$'
help=$(hardening-check --help 2>&1 || true)
if [ "$(dpkg --print-architecture)" != arm64 ] && grep -q -- --nobranchprotection <<<"$help"; then
    check_options+=(--nobranchprotection)
    unasked='^ Branch Protection:'
fi
elf_files=0
while IFS= read -r -d '' file; do
    [ "$(od -An -N4 -tx1 "$file" | tr -d ' ')" = 7f454c46 ] || continue
    elf_files=$((elf_files + 1))
    if ! report=$(hardening-check "${check_options[@]}" "$file") ||
        grep -v "$unasked" <<<"$report" | grep ': no\b' >/dev/null; then
        failed+=("hardening-check ${file#"$tree"}")
    fi
    echo "${report//"$tree"/}"
done < <(find "$tree" -type f -print0)
[ "$elf_files" -gt 0 ] || failed+=("hardening-check: no ELF file in the package")

echo "== copyright file"
if /usr/bin/python3 scripts/check-copyright.py "$tree/usr/share/doc/kovra/copyright"; then
    echo "machine-readable"
else
    failed+=("copyright file")
fi

echo "== appstreamcli"
# --strict fails on any issue but a pedantic hint.
for metainfo in "$tree"/usr/share/metainfo/*.metainfo.xml; do
    appstreamcli validate --no-net --strict --pedantic "$metainfo" ||
        failed+=("appstreamcli validate ${metainfo#"$tree"}")
done
appstreamcli validate-tree --no-net --strict --pedantic "$tree" || failed+=("appstreamcli validate-tree")

echo "== desktop-file-validate"
for entry in "$tree"/usr/share/applications/*.desktop; do
    if ! output=$(desktop-file-validate "$entry" 2>&1) || [ -n "$output" ]; then
        echo "$output"
        failed+=("desktop-file-validate ${entry#"$tree"}")
    fi
done

echo "== the project's home in debian/"
# packaging/CMakeLists.txt states the home page and bug tracker; the metainfo
# shows them as CMake wrote them, and debian/ has to repeat them.
metainfo_url() {  # metainfo_url TYPE
    sed -n "s:.*<url type=\"$1\">\(.*\)</url>.*:\1:p" "$tree"/usr/share/metainfo/*.metainfo.xml
}
homepage=$(metainfo_url homepage)
bug_tracker=$(metainfo_url bugtracker)
for entry in "debian/control:Homepage: $homepage" "debian/copyright:Source: $homepage" \
    "debian/upstream/metadata:Bug-Database: $bug_tracker" "debian/watch: $homepage"; do
    file=${entry%%:*}
    if grep -qF -- "${entry#*:}" "$file"; then
        echo "$file: ${entry#*:}"
    else
        failed+=("$file does not name ${entry#*: }")
    fi
done

echo "== the autopkgtest's dependencies"
# The end-to-end tests' tools, as scripts/e2e-deps.txt lists them.
if diff <(sed -n 's/^ \([a-z0-9.+-]*\),$/\1/p' debian/tests/control | sort) \
    <(sort scripts/e2e-deps.txt); then
    echo "debian/tests/control depends on scripts/e2e-deps.txt"
else
    failed+=("debian/tests/control's Depends differ from scripts/e2e-deps.txt")
fi

if [ ${#failed[@]} -ne 0 ]; then
    printf 'package check failed: %s\n' "${failed[@]}" >&2
    exit 1
fi
echo "package checks passed: $deb"
