#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra's notification-area icon on GNOME Shell (X11) with Debian's
AppIndicator extension, end to end.

The shared scenarios of shell_test.py, the program started with
XDG_CURRENT_DESKTOP=GNOME: the item appears in the top bar with its picture,
title, tool tip and menu; a real right click on it makes the shell draw the
item's menu, whose "Visualizza" and "Chiudi" work, "Chiudi" also with the
currency table open and an edited rate (the rates are saved); when the shell
dies the hidden window comes back within 1 s, and the restarted shell shows
exactly one item; an extension turned on after a "SysTray" that found no tray
is used by the next "SysTray".

Each scenario has its own Xvfb, private buses, GNOME Shell (gnome_desktop.py)
and working directory. The shell's menu is read over AT-SPI and clicked with
the real pointer (xdotool); the items come from the extension's watcher over
D-Bus. Screenshots of each step land in OUT/e2e-screenshots/gnome-x11/.

Usage: gnome_x11_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       gnome_x11_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (GNOME Shell or the extension
not installed; tools missing, outside CI).
"""

import sys

from gnome_desktop import EXTENSION, GnomeDesktop
from harness import main
from shell_test import ShellTest
from x_desktop import TOOLS as X_TOOLS


class GnomeX11Test(ShellTest):
    """The shared scenarios on GNOME Shell; gnome_wayland_e2e.py runs them on
    its Wayland compositor."""

    NAME = "gnome-x11"
    # Debian's AppIndicator extension too.
    SHELL = ["gnome-shell", f"/usr/share/gnome-shell/extensions/{EXTENSION}"]
    TOOLS = [t for t in X_TOOLS if t not in ("openbox", "xmessage")] + ["gnome-shell", "tesseract"]
    DESKTOP = GnomeDesktop
    HOST_GOES = "the shell dies"

    def new_desktop(self, kind, **options):
        desktop = super().new_desktop(kind, **options)
        self.log(f"  GNOME Shell ready {desktop.shell_started:.1f} s after its start")
        return desktop


if __name__ == "__main__":
    sys.exit(main(GnomeX11Test))
