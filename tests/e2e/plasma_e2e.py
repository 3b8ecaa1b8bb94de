#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra's notification-area icon end to end in KDE Plasma's system tray
(kded6's StatusNotifierWatcher, kded5's on Plasma 5, plasmashell's tray as
the host).

The item carries its title, tool tip and menu; a real right click on its
button in the tray makes plasmashell draw "Visualizza" and "Chiudi", which
work, "Chiudi" also with the currency table open and a typed rate.
plasmashell is killed while the window hides behind the item: kded6 keeps
the watcher and keeps saying a host is registered, only the host's bus name
loses its owner, and the window is back within a second; plasmashell
restarts: exactly one item. plasmashell that starts after a "SysTray" which
found no tray is used by the next "SysTray". With no watcher on the program's
bus, Qt docks its icon by XEmbed into xembedsniproxy, which Plasma's tray
shows; the tray's right click opens the program's own menu.

Each scenario has its own X server, openbox, session bus, accessibility bus,
kded6 and plasmashell; the program is started from its desktop entry and
driven with the real pointer (xdotool), the tray's button found by its
accessible name. Screenshots land in OUT/e2e-screenshots/plasma/.

Usage: plasma_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       plasma_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (Plasma or tools missing, outside CI).
"""

import sys

from desktop import wait_for, wait_single, wait_steady
from harness import main
from layout import TITLE, TRAY_MENU
from plasma_desktop import KDED, TOOLS as PLASMA_TOOLS, PlasmaDesktop
from shell_test import ShellTest


class PlasmaTest(ShellTest):
    NAME = "plasma"
    SHELL = [KDED, "plasmashell"]
    TOOLS = PLASMA_TOOLS + ["convert", "tesseract"]

    def tray_menu(self, kovra, step):
        """A real right click on the program's button in Plasma's tray:
        plasmashell pops up the item's menu; the pop-up window and each
        entry's point on the screen, read in that window's box alone."""
        desktop = self.desktop
        before = {popup["id"] for popup in desktop.shell_popups()}
        desktop.right_click_tray_button(TITLE)

        def drawn():
            shot = self.scratch_shot()
            for popup in desktop.shell_popups():
                if popup["id"] not in before:
                    box = (popup["x"], popup["y"], popup["w"], popup["h"])
                    entries = self.menu_in(shot, box)
                    if entries:
                        return popup, entries
            return None

        popup, entries = wait_for("plasmashell's menu of the item", drawn, interval=0.2)
        self.shot(step)
        order = sorted(entries, key=lambda label: entries[label][1])
        self.check(order == TRAY_MENU, f"a right click on the item: Plasma draws {order}")
        self.check(not kovra.windows("popup"), "the program opens no menu of its own")
        return popup, entries

    def choose_in_item_menu(self, kovra, item, label):
        """Picks label with the pointer in the menu that Plasma draws on a
        right click on the item; the menu closes."""
        popup, entries = self.tray_menu(kovra, f"tray-menu-{label.lower()}")
        self.desktop.click(*entries[label])
        wait_for("Plasma's menu to close", lambda: not self.desktop.viewable(popup["id"]))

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
        self.choose_in_item_menu(kovra, item, "Visualizza")
        kovra.settle_main('the window back after "Visualizza"')
        self.check(True, '"Visualizza" of the item gives the window back')
        self.shot("visualizza")
        self.chiudi_over_table(
            kovra, b"1999,5", lambda: self.choose_in_item_menu(kovra, item, "Chiudi")
        )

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
            f"{KDED} keeps the watcher, which still says a host is registered",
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
        self.choose_in_item_menu(kovra, item, "Chiudi")
        self.check_ended(kovra, '"Chiudi" in the restarted shell', "after-chiudi")

    def shell_later(self):
        """plasmashell starts after a "SysTray" that found no tray (kded6 and its
        watcher are there): the next "SysTray" uses its tray."""
        self.new_desktop(PlasmaDesktop, shell=False)
        self.tray_later(self.start("shell-later"))

    def xembed(self):
        """The program sees no watcher on its bus: Qt docks its icon by XEmbed
        into xembedsniproxy, which shows it in plasmashell's tray; a right
        click on its button there reaches the icon and opens the program's own
        menu, whose "Visualizza" and "Chiudi" work."""
        desktop = self.new_desktop(PlasmaDesktop)
        proxy = desktop.start_xembed_proxy()
        kovra = self.start("xembed", **desktop.bus_of_its_own())
        self.systray(kovra)
        item = desktop.sni.wait_item(proxy)
        wait_single("one item of xembedsniproxy", lambda: len(desktop.sni.items_of(proxy)))
        self.check(True, f'"SysTray" docks one icon, which Plasma shows as an item ({item})')
        self.shot("icon")

        def own_menu(step):
            # xembedsniproxy's item is titled after the docked icon's window.
            desktop.right_click_tray_button(TITLE)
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
