#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package with scripts/package.sh and checks it as a
# distribution would:
#   - lintian: no tag up to the pedantic level (errors, warnings, and the
#     informational tags, among which lintian reports missing hardening);
#   - hardening-check on every ELF file of the package: no "no";
#   - the copyright file is machine-readable (DEP-5);
#   - the AppStream metainfo passes appstreamcli validate --no-net, alone and
#     with the installed tree around it (desktop entry, icon): no issue;
#   - the desktop entry passes desktop-file-validate without a word.
# Every check runs; the script fails at the end if any of them failed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/packages.sh lintian devscripts appstream desktop-file-utils python3-debian
bash scripts/package.sh
deb=$(echo build/package/kovra_*.deb)

tree=$(mktemp -d)
trap 'rm -rf -- "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
failed=()

echo "== lintian $deb"
# Run as root, lintian says that it should not be: only a notice.
lintian --info --display-info --pedantic --fail-on error,warning,info,pedantic "$deb" ||
    failed+=(lintian)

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
# The metainfo names its developer in AppStream 1.0's <developer> and in the
# older <developer_name> that AppStream 0.16 (Debian 12) reads: each version
# checks the file without the form it does not read, which it would report as
# unknown or deprecated; every other tag is checked in full.
if appstreamcli --version | grep -Eq 'version: 0\.'; then
    unread='/<developer[ >]/,/<\/developer>/d'
else
    unread='/<developer_name>/d'
fi
sed -i "$unread" "$tree"/usr/share/metainfo/*.metainfo.xml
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

if [ ${#failed[@]} -ne 0 ]; then
    printf 'package check failed: %s\n' "${failed[@]}" >&2
    exit 1
fi
echo "package checks passed: $deb"
