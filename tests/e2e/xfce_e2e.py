#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra's notification-area icon end to end in XFCE's panel (xfce4-panel and
its "systray" plugin), on both of the panel's sides, the program started with
XDG_CURRENT_DESKTOP=XFCE.

As a StatusNotifierItem, the shared scenarios of shell_test.py: the item with
its picture, title, tool tip and menu, the menu the panel draws on a real
right click ("Visualizza", "Chiudi" with the table open and an edited rate),
the panel killed and started again, a panel that starts after a "SysTray"
that found none. Through XEmbed (the program on a session bus with no
watcher, so that Qt docks its icon in the panel's tray selection): the icon
docks, a right click opens the program's own menu; the panel is killed: the
hidden window is back within a second; the panel restarts: exactly one icon.

Each scenario has its own X server, openbox, session bus and panel; the program
is started from its desktop entry and driven with the real pointer (xdotool).
Screenshots land in OUT/e2e-screenshots/xfce/.

Usage: xfce_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       xfce_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (xfce4-panel or tools missing, outside CI).
"""

import sys

from desktop import wait_single, wait_steady
from harness import main
from layout import TRAY_MENU
from shell_test import ShellTest
from xfce_desktop import TOOLS as XFCE_TOOLS, XfceDesktop


class XfceTest(ShellTest):
    NAME = "xfce"
    SHELL = ["xfce4-panel"]
    TOOLS = XFCE_TOOLS + ["convert", "tesseract"]
    DESKTOP = XfceDesktop
    HOST_GOES = "the panel is killed"

    def own_scenarios(self):
        return [("xembed", self.xembed)]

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
        self.desktop.click(icon["x"] + icon["w"] // 2, icon["y"] + icon["h"] // 2, "right")
        popup = kovra.wait_window("the icon's menu", "popup")
        self.shot(step)
        wait_steady("one menu", lambda: len(kovra.windows("popup")), 1, settle=0.3)
        self.check(True, "a right click on the icon opens exactly one menu, the program's own")
        return popup


if __name__ == "__main__":
    sys.exit(main(XfceTest))
