# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by scripts that start the program on a display of their own.
# Makes a scratch folder $work (removed on exit) holding:
#   $work/run      a working directory with the files of a user who has chosen a
#                  currency (money.vlt for the Lira, with its flag, and the flag
#                  icons), so that a start shows the main window and no message box;
#   $work/display  the number of a private Xvfb server, stopped on exit.
# Sets $xvfb_display to ":N" for that server. Run from the project's top folder.

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/run"
cp assets/flags/*.ico "$work/run/"
cp tests/support/worked_example.vlt "$work/run/money.vlt"

# -displayfd picks a free display number and reports it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
# shellcheck disable=SC2034 # read by the scripts that source this file
xvfb_display=":$(head -n1 "$work/display")"
