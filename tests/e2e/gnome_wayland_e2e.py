#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra's notification-area icon on GNOME Shell's headless Wayland
compositor with Debian's AppIndicator extension, the program on
QT_QPA_PLATFORM=wayland, end to end.

The scenarios of gnome_x11_e2e.py: the item with its title and tool tip; a real
right click on it makes the shell draw the item's menu, whose "Visualizza" and
"Chiudi" work, "Chiudi" also with the currency table open and a typed rate
(saved); the host goes while the window is hidden: the window is back within
1 s, and exactly one item once the host is back; an extension turned on after a
"SysTray" that found no tray is used by the next "SysTray". On Wayland the
shell is the compositor, and every program's display dies with it: the host
goes by the extension being turned off, as the Extensions program does, and
comes back by it being turned on.

Each scenario has its own shell (gnome_wayland_desktop.py), private buses and
working directory. Keys and clicks come through the shell's remote desktop
interface; the program's windows and the screen are read from the shell
(program.GnomeWaylandWindows), its menu over AT-SPI. Screenshots of each step
land in OUT/e2e-screenshots/gnome-wayland/.

Usage: gnome_wayland_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       gnome_wayland_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (GNOME Shell or the extension
not installed; tools missing, outside CI).
"""

import sys

from gnome_wayland_desktop import TOOLS as WAYLAND_TOOLS, GnomeWaylandDesktop
from gnome_x11_e2e import GnomeX11Test
from harness import main


class GnomeWaylandTest(GnomeX11Test):
    NAME = "gnome-wayland"
    TOOLS = WAYLAND_TOOLS + ["convert", "tesseract"]
    DESKTOP = GnomeWaylandDesktop
    HOST_GOES = "the extension is turned off"

    def start(self, name, **extra_env):
        """The program, which the shell itself places and focuses."""
        kovra = self.start_program(name, **extra_env)
        self.check(kovra.main["focused"], "the new main window has the keyboard focus")
        return kovra


if __name__ == "__main__":
    sys.exit(main(GnomeWaylandTest))
