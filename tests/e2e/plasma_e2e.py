#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra's notification-area icon end to end in KDE Plasma's system tray
(kded6's StatusNotifierWatcher, plasmashell's tray as the host).

The item carries its title, tool tip and menu; "Visualizza" and "Chiudi" of
its menu work, "Chiudi" also with the currency table open and a typed rate.
plasmashell is killed while the window hides behind the item: kded6 keeps
the watcher and keeps saying a host is registered, only the host's bus name
loses its owner, and the window is back within a second; plasmashell
restarts: exactly one item. plasmashell that starts after a "SysTray" which
found no tray is used by the next "SysTray". With no watcher on the program's
bus, Qt docks its icon by XEmbed into xembedsniproxy, which Plasma's tray
shows; the tray's right click opens the program's own menu.

Each scenario has its own X server, openbox, session bus, kded6 and
plasmashell; the program is started from its desktop entry and driven with
the real pointer (xdotool); the item's menu entries are chosen over D-Bus as
the tray sends them. Screenshots land in OUT/e2e-screenshots/plasma/.

Usage: plasma_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       plasma_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (Plasma or tools missing, outside CI).
"""

import os
import sys

from desktop import start_session_bus, wait_single, wait_steady
from harness import main
from layout import TRAY_MENU
from plasma_desktop import TOOLS as PLASMA_TOOLS, PlasmaDesktop
from shell_test import ShellTest


class PlasmaTest(ShellTest):
    NAME = "plasma"
    SHELL = ["kded6", "plasmashell"]
    TOOLS = PLASMA_TOOLS + ["convert", "tesseract"]

    def scenarios(self):
        return [
            ("item", self.item),
            ("shell-killed", self.shell_killed),
            ("shell-later", self.shell_later),
            ("xembed", self.xembed),
        ]

    def item(self):
        """The item in Plasma's tray; "Visualizza", then "Chiudi" with the table open."""
        desktop = self.new_desktop(PlasmaDesktop)
        kovra = self.start("item")
        self.check(desktop.sni.items_of(kovra.pid) == [], 'no item of the program before "SysTray"')
        item = self.to_tray_sni(kovra, "item")
        desktop.sni.menu_click(item, "Visualizza")
        kovra.settle_main('the window back after "Visualizza"')
        self.check(True, '"Visualizza" of the item gives the window back')
        self.chiudi_over_table(kovra, b"1999,5", lambda: desktop.sni.menu_click(item, "Chiudi"))

    def shell_killed(self):
        """plasmashell dies; kded6 keeps its watcher: the window is back within
        a second; plasmashell restarts: exactly one item."""
        desktop = self.new_desktop(PlasmaDesktop)
        sni = desktop.sni
        kovra = self.start("shell-killed")
        self.to_tray_sni(kovra, "item")
        hosts = sni.host_names()
        self.kill_tray(kovra, "plasmashell is killed")
        self.check(
            sni.watcher_present() and sni.host_registered(),
            "kded6 keeps the watcher, which still says a host is registered",
        )
        self.check(
            hosts and not set(hosts) & set(sni.host_names()),
            f"only the host's bus name lost its owner ({hosts})",
        )
        desktop.start_tray()
        wait_single("one item in the restarted shell", lambda: len(sni.items_of(kovra.pid)))
        self.check(True, "plasmashell restarts: exactly one item, the program's")
        self.shot("shell-restarted")
        item = self.to_tray_sni(kovra, "item-again")
        sni.menu_click(item, "Chiudi")
        self.check_ended(kovra, '"Chiudi" in the restarted shell', "after-chiudi")

    def shell_later(self):
        """plasmashell starts after a "SysTray" that found no tray (kded6 and its
        watcher are there): the next "SysTray" uses its tray."""
        self.new_desktop(PlasmaDesktop, shell=False)
        self.tray_later(self.start("shell-later"))

    def xembed(self):
        """The program sees no watcher on its bus: Qt docks its icon by XEmbed
        into xembedsniproxy, which shows it in plasmashell's tray; the tray's
        right click reaches the icon and opens the program's own menu, whose
        "Visualizza" and "Chiudi" work."""
        desktop = self.new_desktop(PlasmaDesktop)
        proxy = desktop.start_xembed_proxy()
        # A session bus of the program's own, with no watcher on it.
        directory = os.path.join(desktop.workdir, "program-bus")
        os.makedirs(directory, exist_ok=True)
        bus = start_session_bus(desktop.processes, directory, desktop.env)
        kovra = self.start("xembed", DBUS_SESSION_BUS_ADDRESS=bus)
        self.systray(kovra)
        item = desktop.sni.wait_item(proxy)
        wait_single("one item of xembedsniproxy", lambda: len(desktop.sni.items_of(proxy)))
        self.check(True, f'"SysTray" docks one icon, which Plasma shows as an item ({item})')
        self.shot("icon")

        def own_menu(step):
            # Where the pointer is, as the tray sends it for a real right click.
            x, y = 300, 300
            desktop.tool(["xdotool", "mousemove", x, y])
            desktop.sni.context_menu(item, x, y)
            popup = kovra.wait_window("the icon's menu", "popup")
            self.shot(step)
            wait_steady("one menu", lambda: len(kovra.windows("popup")), 1, settle=0.3)
            self.check(True, "the tray's right click opens exactly one menu, the program's own")
            return popup

        popup = own_menu("own-menu")
        kovra.click_popup(popup, TRAY_MENU.index("Visualizza"), len(TRAY_MENU))
        kovra.settle_main('the window back after "Visualizza"')
        self.check(True, '"Visualizza" in the program\'s menu gives the window back')

        def chiudi():
            popup = own_menu("own-menu-over-table")
            kovra.click_popup(popup, TRAY_MENU.index("Chiudi"), len(TRAY_MENU))

        self.chiudi_over_table(kovra, b"2100", chiudi)


if __name__ == "__main__":
    sys.exit(main(PlasmaTest))
