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
interface; the program's windows and the screen are read from the shell, its
menu over AT-SPI. Screenshots of each step land in
OUT/e2e-screenshots/gnome-wayland/.

Usage: gnome_wayland_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       gnome_wayland_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (GNOME Shell or the extension
missing, as on Debian 12, where the shell tests do not run).
"""

import os
import shutil
import sys

from gnome_x11_e2e import EXTENSION_DIR, GnomeX11Test
from harness import SKIP, main
from layout import CAPTION, LIRA_CHOSEN, MAIN_MENU
from program import GnomeWaylandKovra


class GnomeWaylandTest(GnomeX11Test):
    NAME = "gnome-wayland"
    TOOLS = ["gnome-shell", "dbus-daemon", "convert", "tesseract"]

    def scenarios(self):
        return [
            ("menu", self.menu),
            ("host-restart", self.shell_restart),
            ("late-host", self.late_host),
        ]

    def new_gnome_desktop(self, extension):
        return self.new_desktop(gnome_wayland_desktop.GnomeWaylandDesktop, extension=extension)

    def start(self, name):
        kovra = GnomeWaylandKovra(self, self.desktop, self.new_home(name, LIRA_CHOSEN))
        kovra.find_main()
        self.check(kovra.main["focused"], "the new main window has the keyboard focus")
        return kovra

    def place_main(self, kovra):
        kovra.find_main()

    def shown(self, kovra):
        window = kovra.window(CAPTION)
        return window is not None and not window["minimized"]

    def pick(self, kovra, label):
        kovra.choose(MAIN_MENU.index(label))

    def settle(self, kovra, what):
        kovra.find_main()

    def type_rate(self, kovra, text):
        kovra.type_rate(kovra.open_table(), text)

    def own_menus(self, kovra):
        return kovra.popups()

    def minimised(self, kovra):
        window = kovra.window(CAPTION)
        return window is not None and window["minimized"]

    def end_host(self, desktop):
        desktop.disable_extension()
        return "the extension is turned off"

    def restart_host(self, desktop):
        desktop.enable_extension()
        return "the extension turned on again"

    def restore(self, kovra):
        self.desktop.activate(kovra.pid, CAPTION)
        kovra.find_main()


if __name__ == "__main__":
    # Before anything needs the shells' packages (python3-dbus among them).
    if shutil.which("gnome-shell") is None or not os.path.isdir(EXTENSION_DIR):
        print("SKIP: GNOME Shell or its AppIndicator extension is not installed")
        sys.exit(SKIP)
    import gnome_wayland_desktop

    sys.exit(main(GnomeWaylandTest))
