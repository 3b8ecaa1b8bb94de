#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra's notification-area icon end to end in XFCE's panel (xfce4-panel and
its "systray" plugin), on both of the panel's sides.

As a StatusNotifierItem: the item carries its title, tool tip and menu; a real
right click on it makes the panel draw "Visualizza" and "Chiudi", which work,
"Chiudi" also with the currency table open and a typed rate. Through XEmbed
(the program on a session bus with no watcher, so that Qt docks its icon in
the panel's tray selection): the icon docks, a right click opens the program's
own menu. On both sides the panel is killed: the hidden window is back within
a second; the panel restarts: exactly one icon.

Each scenario has its own X server, openbox, session bus and panel; the program
is started from its desktop entry and driven with the real pointer (xdotool).
Screenshots land in OUT/e2e-screenshots/xfce/.

Usage: xfce_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       xfce_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (xfce4-panel or tools missing, outside CI).
"""

import sys

from desktop import wait_for, wait_single, wait_steady
from harness import main
from layout import TRAY_MENU
from shell_test import ShellTest
from xfce_desktop import TOOLS as XFCE_TOOLS, XfceDesktop


class XfceTest(ShellTest):
    NAME = "xfce"
    SHELL = ["xfce4-panel"]
    TOOLS = XFCE_TOOLS + ["convert", "tesseract"]

    def scenarios(self):
        return [
            ("sni", self.sni),
            ("sni-panel-killed", self.sni_panel_killed),
            ("sni-panel-later", self.sni_panel_later),
            ("xembed", self.xembed),
        ]

    # --- steps of XFCE's panel ---------------------------------------------

    def docked(self, kovra):
        """The program's XEmbed icons docked in the panel."""
        return [w for w in kovra.windows("icon") if self.desktop.inside_panel(w["id"])]

    def to_tray_xembed(self, kovra):
        """ "SysTray": the window hides behind exactly one XEmbed icon in the panel."""
        self.systray(kovra)
        wait_steady(
            "one XEmbed icon in the panel",
            lambda: len(self.docked(kovra)),
            1,
            settle=0.3,
        )
        self.check(True, '"SysTray" docks exactly one XEmbed icon in the panel')
        return self.docked(kovra)[0]

    def panel_icon(self):
        """The middle of the panel's one icon: the panel holds only the tray, as
        small as its content."""
        panel = self.desktop.info(self.desktop.panel)
        return panel["x"] + panel["w"] // 2, panel["y"] + panel["h"] // 2

    def panel_menu(self, point, step):
        """A real right click at point (the item in the panel): the panel draws
        the item's menu above it; each entry's point on the screen."""
        self.desktop.click(*point, 3)
        x, y = point
        entries = wait_for(
            "the panel's menu on the screen",
            lambda: self.menu_on_screen((max(0, x - 250), max(0, y - 200), 500, 200)),
        )
        self.shot(step)
        return entries

    # --- the StatusNotifierItem side --------------------------------------------

    def sni(self):
        """The item in the panel, the menu the panel draws, "Visualizza", then
        "Chiudi" with the table open."""
        desktop = self.new_desktop(XfceDesktop)
        kovra = self.start("sni")
        self.check(desktop.sni.items() == [], 'no item before "SysTray"')
        self.to_tray_sni(kovra, "item")
        entries = self.panel_menu(self.panel_icon(), "panel-menu")
        self.check(list(entries) == TRAY_MENU, f"the panel draws the menu {list(entries)}")
        self.check(not kovra.windows("popup"), "the program opens no menu of its own")
        desktop.click(*entries["Visualizza"])
        kovra.settle_main('the window back after "Visualizza"')
        self.check(True, '"Visualizza" in the panel\'s menu gives the window back')
        self.shot("visualizza")

        def chiudi():
            entries = self.panel_menu(self.panel_icon(), "panel-menu-over-table")
            desktop.click(*entries["Chiudi"])

        self.chiudi_over_table(kovra, b"1999,5", chiudi)

    def sni_panel_killed(self):
        """The panel is killed while the window hides behind the item; it restarts."""
        desktop = self.new_desktop(XfceDesktop)
        kovra = self.start("sni-panel-killed")
        self.to_tray_sni(kovra, "item")
        self.kill_tray(kovra, "the panel is killed")
        desktop.start_tray()
        wait_single("one item in the restarted panel", lambda: len(desktop.sni.items()))
        self.check(
            len(desktop.sni.items_of(kovra.pid)) == 1,
            "the panel restarts: exactly one item, the program's",
        )
        self.shot("panel-restarted")
        self.to_tray_sni(kovra, "item-again")
        desktop.sni.menu_click(desktop.sni.items_of(kovra.pid)[0], "Chiudi")
        self.check_ended(kovra, '"Chiudi" in the restarted panel', "after-chiudi")

    def sni_panel_later(self):
        """The panel starts after a "SysTray" that found no tray: the next
        "SysTray" hides the window behind an item in it."""
        self.new_desktop(XfceDesktop, panel=False)
        self.tray_later(self.start("sni-panel-later"))

    # --- the XEmbed side ----------------------------------------------------------

    def xembed(self):
        """The program sees no watcher on its bus: its icon docks in the panel by
        XEmbed; its own menu; the panel killed and restarted; "Chiudi" with the
        table open."""
        desktop = self.new_desktop(XfceDesktop)
        kovra = self.start("xembed", **desktop.bus_of_its_own())
        icon = self.to_tray_xembed(kovra)
        self.check(desktop.sni.items() == [], "no StatusNotifierItem registers in the panel")
        self.shot("icon")

        popup = self.own_menu(kovra, icon, "own-menu")
        kovra.click_popup(popup, TRAY_MENU.index("Visualizza"), len(TRAY_MENU))
        kovra.settle_main('the window back after "Visualizza"')
        self.check(True, '"Visualizza" in the program\'s menu gives the window back')

        self.systray(kovra)
        self.kill_tray(kovra, "the panel is killed")
        desktop.start_tray()
        wait_single(
            "one XEmbed icon in the restarted panel",
            lambda: len(self.docked(kovra)),
        )
        self.check(True, "the panel restarts: exactly one icon docks")
        self.shot("panel-restarted")

        def chiudi():
            popup = self.own_menu(kovra, self.docked(kovra)[0], "own-menu-over-table")
            kovra.click_popup(popup, TRAY_MENU.index("Chiudi"), len(TRAY_MENU))

        self.chiudi_over_table(kovra, b"2100", chiudi)

    def own_menu(self, kovra, icon, step):
        """A real right click on the docked icon: one menu opens, the program's own."""
        self.desktop.click(icon["x"] + icon["w"] // 2, icon["y"] + icon["h"] // 2, 3)
        popup = kovra.wait_window("the icon's menu", "popup")
        self.shot(step)
        wait_steady("one menu", lambda: len(kovra.windows("popup")), 1, settle=0.3)
        self.check(True, "a right click on the icon opens exactly one menu, the program's own")
        return popup


if __name__ == "__main__":
    sys.exit(main(XfceTest))
