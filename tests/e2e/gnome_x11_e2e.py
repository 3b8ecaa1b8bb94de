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
missing, as on Debian 12, where the shell tests do not run).
"""

import os
import shutil
import sys
import time

from desktop import wait_for, wait_single, wait_steady
from harness import SKIP, EndToEnd, main, snapshot
from layout import CAPTION, LIRA_CHOSEN, MAIN_MENU, TITLE, TOOL_TIP, TRAY_MENU
from program import XKovra
from x_desktop import TOOLS as X_TOOLS


# Debian's AppIndicator extension.
EXTENSION_DIR = "/usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com"


class GnomeX11Test(EndToEnd):
    NAME = "gnome-x11"
    TOOLS = [t for t in X_TOOLS if t not in ("openbox", "xmessage")] + ["gnome-shell", "tesseract"]

    def scenarios(self):
        return [
            ("menu", self.menu),
            ("shell-restart", self.shell_restart),
            ("late-host", self.late_host),
        ]

    # --- steps ----------------------------------------------------------------

    def desktop_with_shell(self, extension=True):
        desktop = self.new_gnome_desktop(extension)
        self.log(f"  GNOME Shell ready {desktop.shell_started:.1f} s after its start")
        return desktop

    def new_gnome_desktop(self, extension):
        return self.new_desktop(gnome_desktop.GnomeDesktop, extension=extension)

    def start(self, name):
        kovra = XKovra(self, self.desktop, self.new_home(name, LIRA_CHOSEN))
        self.place_main(kovra)
        wait_for(
            "the caption of the first activation",
            lambda: self.desktop.title(kovra.main["id"]) == CAPTION,
        )
        return kovra

    def place_main(self, kovra):
        """Finds the main window where the shell put it: below the top bar,
        after mapping it, and again after the shell restarted and framed it."""
        kovra.find_main()
        kovra.settle_main("the main window in its place")
        self.desktop.activate(kovra.main["id"])

    def shown(self, kovra):
        return self.desktop.viewable(kovra.main["id"])

    def pick(self, kovra, label):
        """Chooses an item of the main window's "&Main" menu."""
        kovra.open_menu(MAIN_MENU.index(label), MAIN_MENU)

    def settle(self, kovra, what):
        """Waits until the shown main window holds its place."""
        kovra.settle_main(what)

    def type_rate(self, kovra, text):
        """Opens the currency table and types text over the Lira's rate."""
        self.pick(kovra, "&Nazioni")
        table = kovra.wait_window("the currency table", "dialog", "Nazioni")
        kovra.edit_rate(table, text)

    def own_menus(self, kovra):
        return kovra.windows("popup")

    def minimised(self, kovra):
        return self.desktop.wm_state(kovra.main["id"])[0] == "Iconic"

    def end_host(self, desktop):
        """Ends the host while the window is hidden; what happened, for the checks."""
        desktop.kill_shell()
        return "the shell dies"

    def restart_host(self, desktop):
        """Brings the host back; what it is, for the checks."""
        self.log(f"  GNOME Shell restarted in {desktop.start_shell():.1f} s")
        return "the restarted shell"

    def restore(self, kovra):
        """The user brings the minimised window back."""
        self.desktop.activate(kovra.main["id"])
        kovra.settle_main("the window restored")

    def kovra_items(self, kovra):
        return [i for i in self.desktop.items() if self.desktop.item_owner_pid(i) == kovra.pid]

    def systray(self, kovra):
        """ "SysTray" with the extension on: the window hides behind one item
        of the program's, with its title and tool tip."""
        self.pick(kovra, "SysTray")
        wait_for("the main window to hide", lambda: not self.shown(kovra))
        wait_single("one item of the program's", lambda: len(self.kovra_items(kovra)))
        properties = self.desktop.item_properties(self.kovra_items(kovra)[0])
        tip = properties.get("ToolTip") or ["", [], "", ""]
        self.check(
            properties.get("Title") == TITLE and tip[2] == TOOL_TIP,
            f'the item\'s title is "{TITLE}" and its tool tip "{TOOL_TIP}" '
            f"({properties.get('Title')!r}, {tip[2]!r})",
        )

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
        self.check(not self.own_menus(kovra), "the program opens no menu of its own")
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
        settings = snapshot(kovra.workdir / "money.vlt")
        self.systray(kovra)
        self.shot("in-top-bar")
        self.choose(self.host_menu(kovra, "host-menu"), "Visualizza")
        wait_for('"Visualizza" to give the window back', lambda: self.shown(kovra))
        self.settle(kovra, "the window back")
        self.check(True, '"Visualizza" in the shell\'s menu gives the window back')
        self.shot("visualizza")
        self.type_rate(kovra, "1999,5")
        self.shot("rate-edited")
        self.choose(self.host_menu(kovra, "host-menu-over-table"), "Chiudi")
        self.check_ended(kovra, '"Chiudi" in the shell\'s menu', "after-chiudi")
        self.check_table_saved(kovra, b"1999,5", settings)

    def shell_restart(self):
        """The shell dies while the window is hidden: the window is back within
        1 s; the shell starts again: exactly one item."""
        desktop = self.desktop_with_shell()
        kovra = self.start("shell-restart")
        self.systray(kovra)
        ended = time.monotonic()
        gone = self.end_host(desktop)
        wait_for("the window to come back without a host", lambda: self.shown(kovra), timeout=5)
        back = time.monotonic() - ended
        self.shot("host-gone")
        self.check(back <= 1.0, f"{gone}: the window is back within 1 s ({back:.2f} s)")
        host = self.restart_host(desktop)
        wait_single(f"one item in {host}", lambda: len(self.kovra_items(kovra)))
        self.check(len(desktop.items()) == 1, f"{host} has exactly one item {desktop.items()}")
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
        self.pick(kovra, "SysTray")
        wait_steady(
            '"SysTray" without a tray to minimise the window, for good',
            lambda: self.minimised(kovra),
            True,
        )
        self.shot("minimised-without-tray")
        desktop.enable_extension()
        self.check(desktop.items() == [], 'no item before the next "SysTray"')
        self.restore(kovra)
        self.systray(kovra)
        self.shot("late-host-used")
        self.choose(self.host_menu(kovra, "host-menu"), "Visualizza")
        wait_for('"Visualizza" to give the window back', lambda: self.shown(kovra))
        self.check(True, '"Visualizza" in the late host\'s menu gives the window back')


if __name__ == "__main__":
    # Before anything needs the shells' packages (python3-dbus among them).
    if shutil.which("gnome-shell") is None or not os.path.isdir(EXTENSION_DIR):
        print("SKIP: GNOME Shell or its AppIndicator extension is not installed")
        sys.exit(SKIP)
    import gnome_desktop

    sys.exit(main(GnomeX11Test))
