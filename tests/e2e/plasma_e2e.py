#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra's notification-area icon end to end in KDE Plasma's system tray
(kded6's StatusNotifierWatcher, kded5's on Plasma 5, plasmashell's tray as
the host), the program started with XDG_CURRENT_DESKTOP=KDE, so that Qt loads
Plasma's platform theme where it is installed (plasma-integration for Qt 6,
Plasma 6), which then shows the icon as a StatusNotifierItem of its own.

The shared scenarios of shell_test.py: the item with its picture, title, tool
tip and menu; a real right click on its button in the tray makes plasmashell
draw "Visualizza" and "Chiudi", which work, "Chiudi" also with the currency
table open and a typed rate; plasmashell is killed while the window hides
behind the item: kded6 keeps the watcher and keeps saying a host is
registered, only the host's bus name loses its owner, and the window is back
within a second; plasmashell restarts: exactly one item of the program's;
plasmashell that starts after a "SysTray" which found no tray is used by the
next "SysTray". With no watcher on the program's bus, Qt docks its icon by
XEmbed into xembedsniproxy, which Plasma's tray shows; the tray's right click
opens the program's own menu, for a program without Plasma's platform
theme; the theme shows no XEmbed icon: under it, "SysTray" there minimises
the window instead (where the theme is installed: Plasma 6).

Each scenario has its own X server, openbox, session bus, accessibility bus,
kded6 and plasmashell; the program is started from its desktop entry and
driven with the real pointer (xdotool), the tray's button found by its
accessible name. Screenshots land in OUT/e2e-screenshots/plasma/.

Usage: plasma_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       plasma_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (Plasma or tools missing, outside CI).
"""

import glob
import sys

from desktop import wait_single, wait_steady
from harness import main
from layout import MAIN_MENU, TITLE, TRAY_MENU
from plasma_desktop import KDED, TOOLS as PLASMA_TOOLS, PlasmaDesktop
from shell_test import ShellTest

# Plasma's platform theme for Qt 6, which Qt loads under XDG_CURRENT_DESKTOP=KDE.
PLATFORM_THEME = "/usr/lib/*/qt6/plugins/platformthemes/KDEPlasmaPlatformTheme6.so"


class PlasmaTest(ShellTest):
    NAME = "plasma"
    SHELL = [KDED, "plasmashell"]
    TOOLS = PLASMA_TOOLS + ["convert", "tesseract"]
    DESKTOP = PlasmaDesktop
    HOST_GOES = "plasmashell is killed"

    def own_scenarios(self):
        themed = [("xembed-theme", self.xembed_theme)] if glob.glob(PLATFORM_THEME) else []
        return [("xembed", self.xembed)] + themed

    def kill_tray(self, kovra, what):
        """plasmashell dies; kded6 keeps its watcher, which still says a host
        is registered: only the host's bus name loses its owner."""
        sni = self.desktop.sni
        hosts = sni.host_names()
        super().kill_tray(kovra, what)
        self.check(
            sni.watcher_present() and sni.host_registered(),
            f"{KDED} keeps the watcher, which still says a host is registered",
        )
        self.check(
            hosts and not set(hosts) & set(sni.host_names()),
            f"only the host's bus name lost its owner ({hosts})",
        )

    def xembed_desktop(self, name, current_desktop):
        """Plasma with xembedsniproxy holding the X tray, and the program on a
        session bus of its own, with no watcher on it, started with
        current_desktop as its XDG_CURRENT_DESKTOP; the program, and the
        proxy's process id."""
        desktop = self.new_desktop(PlasmaDesktop)
        proxy = desktop.start_xembed_proxy()
        kovra = self.start(name, XDG_CURRENT_DESKTOP=current_desktop, **desktop.bus_of_its_own())
        return kovra, proxy

    def xembed_theme(self):
        """Under Plasma's platform theme, which shows no XEmbed icon, "SysTray"
        with only an XEmbed tray minimises the window."""
        kovra, proxy = self.xembed_desktop("xembed-theme", PlasmaDesktop.CURRENT_DESKTOP)
        kovra.open_menu(MAIN_MENU.index("SysTray"), MAIN_MENU)
        wait_steady(
            '"SysTray" under Plasma\'s theme to minimise the window, for good',
            lambda: self.desktop.minimised(kovra),
            True,
        )
        self.check(
            not self.desktop.sni.items_of(proxy),
            '"SysTray" under Plasma\'s platform theme with only an XEmbed tray: '
            "minimised, no icon",
        )
        self.shot("minimised")

    def xembed(self):
        """A program without Plasma's platform theme (one of another desktop's
        session, XDG_CURRENT_DESKTOP empty): Qt docks its icon by XEmbed into
        xembedsniproxy, which shows it in plasmashell's tray; a right click on
        its button there reaches the icon and opens the program's own menu,
        whose "Visualizza" and "Chiudi" work."""
        kovra, proxy = self.xembed_desktop("xembed", "")
        desktop = self.desktop
        self.systray(kovra)
        item = desktop.sni.wait_item(proxy)
        wait_single("one item of xembedsniproxy", lambda: len(desktop.sni.items_of(proxy)))
        self.check(True, f'"SysTray" docks one icon, which Plasma shows as an item ({item})')
        self.shot("icon")

        def own_menu(step):
            # xembedsniproxy's item is titled after the docked icon's window.
            desktop.right_click_button("plasmashell", TITLE)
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
