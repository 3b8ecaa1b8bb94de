#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed launcher and desktop entry. Installs the build into a temporary
# prefix, checks the installed files (among them the manual pages, the
# changelog and the AppStream metainfo), puts a recording program in place of
# kovra (the launcher's job ends at exec) and checks the
# working directory it gets, the seeding of the data files and that nothing the
# user already has is replaced.
#
# Usage: launcher_test.sh CMAKE BUILD_DIR VERSION
set -uo pipefail

cmake_command=$1
build_dir=$2
version=$3

failures=0
passes=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() {
    passes=$((passes + 1))
}
check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then pass; else fail "$what"; fi
}

scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
prefix="$scratch/prefix with space"
"$cmake_command" --install "$build_dir" --prefix "$prefix" >"$scratch/install.log" 2>&1 || {
    cat "$scratch/install.log"
    echo "FAIL: cmake --install"
    exit 1
}
launcher="$prefix/bin/kovra-launcher"
data="$prefix/share/kovra"
desktop="$prefix/share/applications/kovra.desktop"

# --- Installed files ---------------------------------------------------------
check "launcher installed and executable" test -x "$launcher"
check "program installed and executable" test -x "$prefix/bin/kovra"
check "read-me installed" test -f "$data/ReadMe.txt"
flags=("$data"/*.ico)
check "eleven flag icons installed (found ${#flags[@]})" test "${#flags[@]}" -eq 11
for size in 16 22 24 32 48 64 128 256; do
    check "hicolor icon ${size}x${size}" test -s "$prefix/share/icons/hicolor/${size}x${size}/apps/kovra.png"
done
check "launcher is POSIX sh" sh -n "$launcher"

# Manual pages and the changelog as Debian wants them: gzip -9 without a file
# name or time stamp, so that the package's bytes do not depend on the build.
gzip_9n() {
    [ "$(od -An -N10 -tx1 "$1" | tr -d ' \n')" = 1f8b0800000000000203 ] && gzip -t "$1"
}
man1="$prefix/share/man/man1"
doc="$prefix/share/doc/kovra"
for page in kovra kovra-launcher; do
    check "manual page $page(1) compressed with gzip -9n" gzip_9n "$man1/$page.1.gz"
    name_line="${page//-/\\-} \\- "  # the NAME line in troff, as kovra\-launcher \- ...
    check "manual page $page(1) names its command" grep -qF -- "$name_line" <(zcat "$man1/$page.1.gz")
    check "manual page $page(1) is of Kovra $version" \
        grep -q "^\.TH .* \"Kovra $version\"" <(zcat "$man1/$page.1.gz")
done
check "changelog compressed with gzip -9n" gzip_9n "$doc/changelog.gz"
check "changelog's latest entry is version $version" \
    test "$(zcat "$doc/changelog.gz" | sed -n '1s/^kovra (\([^)]*\)).*/\1/p')" = "$version"

# The AppStream metainfo: named after its id, and its latest release, desktop
# entry and program are the installed ones.
metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
metainfo_value() {  # metainfo_value SED_EXPRESSION: the first match
    sed -n "$1" "${metainfo[0]}" | head -n 1
}
check "one metainfo file installed (found ${#metainfo[@]})" test "${#metainfo[@]}" -eq 1 -a -f "${metainfo[0]}"
check "metainfo file named after its id" test "$(basename -- "${metainfo[0]}")" = \
    "$(metainfo_value 's:.*<id>\(.*\)</id>.*:\1:p').metainfo.xml"
check "metainfo's latest release is $version" \
    test "$(metainfo_value 's:.*<release version="\([^"]*\)".*:\1:p')" = "$version"
check "metainfo launches the installed desktop entry" test "$(metainfo_value \
    's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p')" = "$(basename -- "$desktop")"
provided=$(metainfo_value 's:.*<binary>\(.*\)</binary>.*:\1:p')
check "metainfo provides the installed program ($provided)" test -n "$provided" -a -x "$prefix/bin/$provided"

# The desktop entry starts the launcher by name, shows the installed icon, and
# passes the validator when it is there.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
icon_line=$(sed -n 's/^Icon=//p' "$desktop")
check "desktop entry runs the launcher (Exec=$exec_line)" test "$exec_line" = kovra-launcher
check "desktop entry names the hicolor icon (Icon=$icon_line)" \
    test -f "$prefix/share/icons/hicolor/48x48/apps/$icon_line.png"
if command -v desktop-file-validate >/dev/null; then
    check "desktop-file-validate" desktop-file-validate "$desktop"
elif [ -n "${CI-}" ]; then
    fail "desktop-file-validate is not installed"
else
    echo "note: desktop-file-validate not installed, entry not validated"
fi

# --- The launcher at work -------------------------------------------------------
# The program's stand-in records where it runs and what it was given.
mv "$prefix/bin/kovra" "$prefix/bin/kovra.real"
cat >"$prefix/bin/kovra" <<'EOF'
#!/bin/sh
pwd -P >"$KOVRA_TEST_RECORD"
for argument in "$@"; do printf '%s\n' "$argument" >>"$KOVRA_TEST_RECORD"; done
exit "${KOVRA_TEST_STATUS:-0}"
EOF
chmod +x "$prefix/bin/kovra"

record="$scratch/record"
# Runs the launcher with a clean environment: HOME and XDG_DATA_HOME as given
# ("-" leaves the variable unset).
run_launcher() {  # run_launcher HOME XDG_DATA_HOME LAUNCHER ARGS...
    local home=$1 xdg=$2 command=$3
    shift 3
    rm -f -- "$record"
    local -a environment=(env -i PATH=/usr/bin:/bin KOVRA_TEST_RECORD="$record")
    [ "$home" != - ] && environment+=(HOME="$home")
    [ "$xdg" != - ] && environment+=(XDG_DATA_HOME="$xdg")
    "${environment[@]}" KOVRA_TEST_STATUS="${KOVRA_TEST_STATUS:-0}" "$command" "$@" \
        >"$scratch/out" 2>&1
}

seeded_like_data() {  # every data file is in the folder with the installed bytes
    local dir=$1 file
    for file in "$data"/*.ico "$data/ReadMe.txt"; do
        cmp -s -- "$file" "$dir/$(basename -- "$file")" || return 1
    done
}

# Where the program runs, by environment. Each case starts from a fresh home.
#   name | XDG_DATA_HOME ("-" unset; HOME-relative when starting with ~) | folder under the home
cases=(
    "default|-|.local/share/kovra"
    "empty xdg|<empty>|.local/share/kovra"
    "relative xdg ignored|relative/data|.local/share/kovra"
    "absolute xdg|~/data dir/with \$dollar and *star|data dir/with \$dollar and *star/kovra"
)
index=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name xdg expected <<<"$entry"
    index=$((index + 1))
    home="$scratch/home $index 'quoted'"
    mkdir -p -- "$home"
    case "$xdg" in
    "<empty>") xdg="" ;;
    \~/*) xdg="$home/${xdg#\~/}" ;;
    esac
    workdir="$home/$expected"
    run_launcher "$home" "$xdg" "$launcher" "first arg" "-second"
    check "[$name] launcher exits 0" test $? -eq 0
    check "[$name] program ran in $workdir" test "$(sed -n 1p "$record" 2>/dev/null)" = "$workdir"
    check "[$name] arguments passed unchanged" \
        test "$(sed -n '2,$p' "$record" 2>/dev/null)" = "$(printf 'first arg\n-second')"
    check "[$name] working directory seeded" seeded_like_data "$workdir"
    check "[$name] working directory private" test "$(stat -c %a -- "$workdir")" = 700
    check "[$name] no data files outside the working directory" \
        test -z "$(find "$home" -name '*.ico' -not -path "$workdir/*")"
done

# A user's own files survive every start; what is missing is put back.
home="$scratch/home keep"
workdir="$home/.local/share/kovra"
mkdir -p -- "$workdir"
printf 'my notes\r\n' >"$workdir/ReadMe.txt"
printf 'Lira\r\n' >"$workdir/money.vlt"
printf 'not an icon' >"$workdir/Flgitaly.ico"
ln -s "$scratch/nowhere" "$workdir/Flguk.ico"
chmod 755 "$workdir"
run_launcher "$home" - "$launcher"
check "[keep] launcher exits 0" test $? -eq 0
check "[keep] read-me kept" test "$(cat "$workdir/ReadMe.txt")" = "$(printf 'my notes\r')"
check "[keep] settings kept" test "$(cat "$workdir/money.vlt")" = "$(printf 'Lira\r')"
check "[keep] changed flag kept" test "$(cat "$workdir/Flgitaly.ico")" = "not an icon"
check "[keep] dangling link kept" test -L "$workdir/Flguk.ico" -a ! -e "$scratch/nowhere"
check "[keep] missing flag put back" cmp -s "$data/Flgfran.ico" "$workdir/Flgfran.ico"
check "[keep] folder mode left alone" test "$(stat -c %a -- "$workdir")" = 755

# Reached through a symbolic link elsewhere, it still finds the program and data.
mkdir -p "$scratch/links"
ln -s "$launcher" "$scratch/links/kovra-launcher"
home="$scratch/home link"
mkdir -p -- "$home"
run_launcher "$home" - "$scratch/links/kovra-launcher"
check "[symlink] launcher exits 0" test $? -eq 0
check "[symlink] working directory seeded" seeded_like_data "$home/.local/share/kovra"

# The program's exit status is the launcher's.
home="$scratch/home status"
mkdir -p -- "$home"
KOVRA_TEST_STATUS=7 run_launcher "$home" - "$launcher"
check "[status] program's exit status passed on" test $? -eq 7

# Without a home there is no working directory to choose: the program is not run.
run_launcher - - "$launcher"
status=$?
check "[no home] launcher fails" test "$status" -ne 0
check "[no home] program not run" test ! -e "$record"
check "[no home] says why" grep -q "HOME is not set" "$scratch/out"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
