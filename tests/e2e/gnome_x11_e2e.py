#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra's notification-area icon on GNOME Shell (X11) with Debian's
AppIndicator extension, end to end.

The item appears in the top bar with its title and tool tip; a real right
click on it makes the shell draw the item's menu, whose "Visualizza" and
"Chiudi" work, "Chiudi" also with the currency table open and an edited rate
(the rates are saved); when the shell dies the hidden window comes back within
1 s, and the restarted shell shows exactly one item; an extension turned on
after a "SysTray" that found no tray is used by the next "SysTray".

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

from desktop import wait_for, wait_single, wait_steady
from gnome_desktop import EXTENSION, GnomeDesktop
from harness import main
from layout import MAIN_MENU, TITLE, TRAY_MENU
from shell_test import ShellTest
from x_desktop import TOOLS as X_TOOLS


class GnomeX11Test(ShellTest):
    """The scenarios on GNOME Shell; gnome_wayland_e2e.py runs them on its
    Wayland compositor with the steps below that differ there."""

    NAME = "gnome-x11"
    # Debian's AppIndicator extension too.
    SHELL = ["gnome-shell", f"/usr/share/gnome-shell/extensions/{EXTENSION}"]
    TOOLS = [t for t in X_TOOLS if t not in ("openbox", "xmessage")] + ["gnome-shell", "tesseract"]
    DESKTOP = GnomeDesktop
    # How the host goes while the window hides behind its item, for the checks.
    HOST_GOES = "the shell dies"

    def scenarios(self):
        return [
            ("menu", self.menu),
            ("host-restart", self.host_restart),
            ("late-host", self.late_host),
        ]

    # --- steps ----------------------------------------------------------------

    def desktop_with_shell(self, extension=True):
        desktop = self.new_desktop(self.DESKTOP, extension=extension)
        self.log(f"  GNOME Shell ready {desktop.shell_started:.1f} s after its start")
        return desktop

    def start(self, name):
        kovra = super().start(name)
        self.place_main(kovra)
        return kovra

    def place_main(self, kovra):
        """Finds the main window where the shell put it: below the top bar,
        after mapping it, and again after the shell restarted and framed it."""
        kovra.find_main()
        kovra.settle_main("the main window in its place")
        kovra.screen.activate(kovra.main)

    def restart_host(self, desktop):
        """Brings the host back after HOST_GOES; what it is, for the checks."""
        self.log(f"  GNOME Shell restarted in {desktop.start_shell():.1f} s")
        return "the restarted shell"

    def minimised(self, kovra):
        return self.desktop.wm_state(kovra.main["id"])[0] == "Iconic"

    def systray(self, kovra):
        """ "SysTray" with the extension on: the window hides behind one item
        of the program's, with its title and tool tip."""
        super().systray(kovra)
        sni = self.desktop.sni
        wait_single("one item of the program's", lambda: len(sni.items_of(kovra.pid)))
        self.check_item_title(sni.properties(sni.items_of(kovra.pid)[0]))

    def icon(self):
        """The item's button in the top bar, as the shell names it: the title."""
        found = wait_for(
            "the item's button in the top bar",
            lambda: self.desktop.find_accessibles([TITLE], "menu"),
            timeout=15,
            interval=0.3,
        )
        return found[TITLE]

    def host_menu(self, kovra, step):
        """A real right click on the item: the shell draws its menu; the
        entries with their places on the screen."""
        button = self.icon()
        self.desktop.click(button["x"] + button["w"] // 2, button["y"] + button["h"] // 2, 3)

        def entries():
            found = self.desktop.find_accessibles(TRAY_MENU, "menu item")
            return found if len(found) == len(TRAY_MENU) else None

        found = wait_for("the shell's menu of the item", entries, timeout=15, interval=0.3)
        self.shot(step)
        order = [name for name, _ in sorted(found.items(), key=lambda e: e[1]["y"])]
        self.check(order == TRAY_MENU, f"a right click: the shell draws {order}")
        self.check(not kovra.windows("popup"), "the program opens no menu of its own")
        return found

    def choose(self, entries, label):
        entry = entries[label]
        self.desktop.click(entry["x"] + entry["w"] // 2, entry["y"] + entry["h"] // 2)

    # --- scenarios ------------------------------------------------------------

    def menu(self):
        """The shell's menu of the item: "Visualizza" gives the window back;
        "Chiudi" with the table open and an edited rate saves it and ends the
        program with 0."""
        self.desktop_with_shell()
        kovra = self.start("menu")
        self.systray(kovra)
        self.shot("in-top-bar")
        self.choose(self.host_menu(kovra, "host-menu"), "Visualizza")
        wait_for('"Visualizza" to give the window back', lambda: self.shown(kovra))
        kovra.settle_main("the window back")
        self.check(True, '"Visualizza" in the shell\'s menu gives the window back')
        self.shot("visualizza")
        self.chiudi_over_table(
            kovra,
            b"1999,5",
            lambda: self.choose(self.host_menu(kovra, "host-menu-over-table"), "Chiudi"),
        )

    def host_restart(self):
        """The host goes while the window is hidden (HOST_GOES): the window is
        back within 1 s; the host comes back: exactly one item."""
        desktop = self.desktop_with_shell()
        kovra = self.start("host-restart")
        self.systray(kovra)
        self.kill_tray(kovra, self.HOST_GOES)
        host = self.restart_host(desktop)
        sni = desktop.sni
        wait_single(f"one item in {host}", lambda: len(sni.items_of(kovra.pid)))
        self.check(len(sni.items()) == 1, f"{host} has exactly one item {sni.items()}")
        self.check(self.shown(kovra), f"the window stays shown when {host} is there")
        self.shot("host-restarted")
        self.place_main(kovra)
        self.systray(kovra)
        self.choose(self.host_menu(kovra, "host-menu"), "Chiudi")
        self.check_ended(kovra, f'"Chiudi" in the menu of {host}', "after-chiudi")

    def late_host(self):
        """ "SysTray" without the extension minimises the window; the extension
        is turned on; the user restores the window: the next "SysTray" uses it."""
        desktop = self.desktop_with_shell(extension=False)
        kovra = self.start("late-host")
        kovra.open_menu(MAIN_MENU.index("SysTray"), MAIN_MENU)
        wait_steady(
            '"SysTray" without a tray to minimise the window, for good',
            lambda: self.minimised(kovra),
            True,
        )
        self.shot("minimised-without-tray")
        desktop.enable_extension()
        self.check(desktop.sni.items() == [], 'no item before the next "SysTray"')
        kovra.screen.activate(kovra.main)
        kovra.settle_main("the window restored")
        self.systray(kovra)
        self.shot("late-host-used")
        self.choose(self.host_menu(kovra, "host-menu"), "Visualizza")
        wait_for('"Visualizza" to give the window back', lambda: self.shown(kovra))
        self.check(True, '"Visualizza" in the late host\'s menu gives the window back')


if __name__ == "__main__":
    sys.exit(main(GnomeX11Test))
