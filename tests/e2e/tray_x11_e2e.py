#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra's notification-area icon end to end on X11, with real tray hosts.

On an XEmbed tray (tint2) the icon's own menu opens at a right click while
the about box, the currency table or a message box is open; "Visualizza" gives
back a normal, raised, active window after the user minimised it and after
"SysTray" found no tray; the window comes back when the tray dies, and one icon
docks when it returns. On a StatusNotifierItem host (gtk-sni-tray-standalone,
with status-notifier-watcher) the item carries its menu over D-Bus, the host
draws it, and its entries work with a dialog open and after the host restarts;
there also the shared scenarios of shell_test.py run (SniTrayDesktop).

Each scenario has its own X server, window manager, tray host and working
directory; the program is started from its desktop entry, driven with the real
pointer and keyboard (xdotool) and, on the SNI tray, through the host's own
D-Bus calls. Results come from the X server, the bus, the files the program
writes, the accessibility bus (message texts, as a screen reader reads them)
and, for the menu the SNI host draws, the screen (OCR). Every step leaves a
screenshot in OUT/e2e-screenshots/tray-x11/.

Usage: tray_x11_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       tray_x11_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (tools missing, outside CI).
"""

import shutil
import sys
import time

from desktop import Failure, wait_for, wait_single, wait_steady
from harness import main, snapshot
from layout import (
    HELP_MENU,
    MAIN_MENU,
    MESSAGE_TEXT,
    README_MISSING,
    README_NOT_OPENED,
    TITLE,
    TRAY_MENU,
)
from shell_test import ShellTest
from sni import BusMonitor
from x_desktop import TOOLS as X_TOOLS, TRAY_TOOLS, SniTrayDesktop


class TrayTest(ShellTest):
    NAME = "tray-x11"
    TOOLS = X_TOOLS + TRAY_TOOLS["xembed"] + TRAY_TOOLS["sni"] + ["convert", "tesseract"]
    # The shared scenarios run on the StatusNotifierItem host.
    DESKTOP = SniTrayDesktop
    HOST_GOES = "the SNI host is killed"

    def own_scenarios(self):
        return [
            ("about", self.about_open),
            ("table", self.table_open),
            ("message", self.message_open),
            ("minimised", self.minimised),
            ("no-tray", self.no_tray),
            ("tray-restart", self.tray_restart),
            ("sni", self.sni),
        ]

    # --- steps shared by the scenarios ----------------------------------------

    def to_tray(self, kovra):
        """ "SysTray": the window hides behind exactly one icon in tint2."""
        self.systray(kovra)
        wait_steady("one icon in the tray", lambda: len(self.desktop.tray_icons()), 1, settle=0.3)

    def tray_menu(self, kovra, step):
        """A right click on the icon: exactly one menu opens, the program's own."""
        icons = self.desktop.tray_icons()
        self.require(len(icons) == 1, f"one icon in the tray (found {len(icons)})")
        icon = self.desktop.info(icons[0])
        self.desktop.click(icon["x"] + icon["w"] // 2, icon["y"] + icon["h"] // 2, "right")
        popup = kovra.wait_window("the icon's menu", "popup")
        self.shot(step)
        wait_steady(
            "exactly one menu after a right click",
            lambda: len(kovra.windows("popup")),
            1,
            settle=0.3,
        )
        self.check(True, "a right click opens exactly one menu, the program's own")
        return popup

    def choose(self, kovra, popup, label):
        kovra.click_popup(popup, TRAY_MENU.index(label), len(TRAY_MENU))

    def check_normal(self, kovra, above=None):
        """The main window as "Visualizza" must give it back: mapped, neither
        minimised nor hidden, active, and above the window `above`."""
        window = kovra.main["id"]
        try:
            kovra.settle_main("the main window to come back")
        except Failure as error:
            state, net = self.desktop.wm_state(window)
            raise Failure(f"{error}: it stays {state} {sorted(net)}")
        state, net = self.desktop.wm_state(window)
        self.check(
            state == "Normal" and "_NET_WM_STATE_HIDDEN" not in net,
            f"the window is in the normal state, not minimised ({state}, {sorted(net)})",
        )
        active = wait_for(
            "the window to become active",
            lambda: self.desktop.active_window() == int(window),
            timeout=5,
        )
        self.check(active, "the window is the active one")
        if above is not None:
            stacking = self.desktop.stacking()
            self.check(
                stacking.index(int(window)) > stacking.index(int(above)),
                "the window is raised above the other program's window",
            )

    def check_still_hidden(self, kovra, after, what):
        """The window stays hidden and no menu opens after the clicks named after."""
        wait_steady(
            f"the window hidden and no menu after {after}",
            lambda: (self.shown(kovra), len(kovra.windows("popup"))),
            (False, 0),
            settle=0.5,
        )
        self.check(True, what)

    def chiudi_ends(self, kovra, popup):
        self.choose(kovra, popup, "Chiudi")
        self.check_ended(kovra, '"Chiudi"', "after-chiudi")

    # --- XEmbed tray: a modal dialog open -------------------------------------

    def about_open(self):
        """The about box open: the icon's menu opens, "Chiudi" ends the program."""
        self.new_desktop("x", tray="xembed")
        kovra = self.start("about")
        settings = snapshot(kovra.workdir / "money.vlt")
        self.to_tray(kovra)
        icon = self.desktop.info(self.desktop.tray_icons()[0])
        middle = (icon["x"] + icon["w"] // 2, icon["y"] + icon["h"] // 2)
        self.desktop.click(*middle)
        self.desktop.click(*middle, count=2)
        self.check_still_hidden(
            kovra,
            "a left click and a double click",
            "a left click and a double click on the icon change nothing",
        )
        self.choose(kovra, self.tray_menu(kovra, "tray-menu"), "Visualizza")
        self.check_normal(kovra)
        kovra.open_menu(HELP_MENU.index("About"), HELP_MENU, next_menu=True)
        kovra.wait_window("the about box", "dialog", "Autore")
        self.shot("about-open")
        self.chiudi_ends(kovra, self.tray_menu(kovra, "tray-menu-over-about"))
        self.check(
            snapshot(kovra.workdir / "money.vlt") == settings, '"Chiudi" leaves money.vlt untouched'
        )

    def table_open(self):
        """The currency table open with an edited rate: "Chiudi" saves the rates
        through the table's own close handling and ends the program."""
        self.new_desktop("x", tray="xembed")
        kovra = self.start("table")
        settings = snapshot(kovra.workdir / "money.vlt")
        self.to_tray(kovra)
        self.choose(kovra, self.tray_menu(kovra, "tray-menu"), "Visualizza")
        self.check_normal(kovra)
        table = kovra.open_table()
        kovra.edit_rate(table, "1999,5")
        self.shot("rate-edited")
        self.chiudi_ends(kovra, self.tray_menu(kovra, "tray-menu-over-table"))
        self.check_table_saved(kovra, b"1999,5", settings)

    def info_box(self, kovra, text, step):
        """ "Info" shows a plain message box of the program's own saying text."""
        kovra.open_menu(HELP_MENU.index("Info"), HELP_MENU, next_menu=True)
        box = kovra.wait_window('the message box of "Info"', "dialog", TITLE)
        self.shot(step)
        said = kovra.text(box, MESSAGE_TEXT)
        self.check(said == text, f'the box of "Info" says "{text}" (says "{said}")')
        return box

    def message_open(self):
        """A message box of "Info" open: "Visualizza" and "Chiudi" work."""
        self.new_desktop("x", tray="xembed")
        kovra = self.start("message")
        self.to_tray(kovra)
        self.choose(kovra, self.tray_menu(kovra, "tray-menu"), "Visualizza")
        self.check_normal(kovra)
        # No launcher for documents (no xdg-open, as in a bare desktop): the
        # read-me is there but nothing can show it.
        if shutil.which("xdg-open", path=kovra.env["PATH"]) is None:
            kovra.dismiss_box(self.info_box(kovra, README_NOT_OPENED, "info-no-launcher"))
        else:
            self.log('  note: xdg-open is installed; "Info" without a launcher is not tried')
        (kovra.workdir / "ReadMe.txt").unlink()
        box = self.info_box(kovra, README_MISSING, "info-no-readme")

        self.choose(kovra, self.tray_menu(kovra, "tray-menu-over-message"), "Visualizza")
        self.shot("visualizza-over-message")
        self.check(self.desktop.viewable(box["id"]), '"Visualizza" leaves the message box open')
        stacking = self.desktop.stacking()
        self.check(
            stacking.index(int(box["id"])) > stacking.index(int(kovra.main["id"])),
            "the message box stays above the main window",
        )
        self.chiudi_ends(kovra, self.tray_menu(kovra, "tray-menu-over-message-2"))

    # --- XEmbed tray: the window's state --------------------------------------

    def minimised(self):
        """The user minimised the window, under another program's window:
        "Visualizza" gives it back normal, raised and active."""
        self.new_desktop("x", tray="xembed")
        kovra = self.start("minimised")
        self.to_tray(kovra)
        self.choose(kovra, self.tray_menu(kovra, "tray-menu"), "Visualizza")
        self.check_normal(kovra)
        main = kovra.main
        other = self.desktop.open_other_window(main["x"], main["y"], 400, 300)
        self.desktop.minimise(main["id"])
        wait_for(
            "the window to be minimised", lambda: self.desktop.wm_state(main["id"])[0] == "Iconic"
        )
        self.shot("minimised")
        self.choose(kovra, self.tray_menu(kovra, "tray-menu-minimised"), "Visualizza")
        self.check_normal(kovra, above=other)
        self.shot("visualizza-after-minimise")
        self.to_tray(kovra)
        self.chiudi_ends(kovra, self.tray_menu(kovra, "tray-menu-2"))

    def no_tray(self):
        """ "SysTray" without a tray minimises the window; a tray appears, the user
        restores the window and uses "SysTray" again: "Visualizza" gives back a
        normal window."""
        self.new_desktop("x", tray=None)
        kovra = self.start("no-tray")
        main = kovra.main
        kovra.open_menu(MAIN_MENU.index("SysTray"), MAIN_MENU)
        wait_for(
            '"SysTray" without a tray to minimise the window',
            lambda: self.desktop.wm_state(main["id"])[0] == "Iconic",
        )
        self.shot("minimised-without-tray")
        self.desktop.start_tray("xembed")
        self.check(self.desktop.tray_icons() == [], 'no icon before "SysTray" with a tray')
        # The user brings the window back as a task bar does (_NET_ACTIVE_WINDOW).
        self.desktop.activate(main["id"])
        kovra.settle_main("the window restored")
        self.to_tray(kovra)
        self.shot("tray-appeared")
        self.choose(kovra, self.tray_menu(kovra, "tray-menu"), "Visualizza")
        self.check_normal(kovra)
        self.shot("visualizza")

    # --- XEmbed tray: the host dies and comes back ----------------------------

    def tray_restart(self):
        """The tray dies while the window is hidden: the window comes back; the
        tray returns: one icon."""
        self.new_desktop("x", tray="xembed")
        kovra = self.start("tray-restart")
        self.to_tray(kovra)
        self.shot("hidden-in-tray")
        stopped = time.monotonic()
        self.desktop.stop_tray()
        wait_for("the window to come back without a tray", lambda: self.shown(kovra), timeout=5)
        self.log(f"  the window came back {time.monotonic() - stopped:.2f} s after the tray died")
        self.check(True, "the tray host dies: the hidden window comes back")
        self.check_normal(kovra)
        self.shot("tray-died")
        self.desktop.start_tray()
        wait_single("one icon in the restarted tray", lambda: len(self.desktop.tray_icons()))
        self.check(True, "the tray host restarts: exactly one icon docks")
        self.check(self.shown(kovra), "the window stays shown when the tray returns")
        self.shot("tray-restarted")
        self.to_tray(kovra)
        self.chiudi_ends(kovra, self.tray_menu(kovra, "tray-menu"))

    # --- a StatusNotifierItem host ---------------------------------------------

    def sni(self):
        """The item on a StatusNotifierItem host, its menu drawn by the host or
        asked for by ContextMenu, the host restarting, the table open."""
        desktop = self.new_desktop(SniTrayDesktop)
        kovra = self.start("sni")
        settings = snapshot(kovra.workdir / "money.vlt")
        self.check(desktop.sni.items() == [], 'no item before "SysTray"')
        self.systray(kovra)
        item = self.check_one_item(desktop.sni, kovra, "sni-icon")
        self.sni_clicks_do_nothing(kovra, item)
        self.sni_host_menu(kovra)
        self.sni_context_menu(kovra, item)
        item = self.sni_host_restarts(kovra)
        self.sni_chiudi_over_table(kovra, item, settings)

    def sni_clicks_do_nothing(self, kovra, item):
        """Left and middle clicks do nothing."""
        self.desktop.sni.activate(item)
        self.desktop.sni.secondary_activate(item)
        self.check_still_hidden(
            kovra,
            "Activate and SecondaryActivate",
            "Activate and SecondaryActivate leave the window hidden, no menu",
        )

    def sni_host_menu(self, kovra):
        """A real right click: the host draws the item's menu; the program opens
        none. A click on the drawn "Visualizza" entry gives the window back."""
        desktop = self.desktop
        with BusMonitor(
            desktop.bus_address,
            "interface='com.canonical.dbusmenu'",
            "interface='org.kde.StatusNotifierItem'",
        ) as monitor:
            entries = desktop.host_menu(kovra)
            self.shot("host-menu")
            self.check(
                not kovra.windows("popup"), "the program opens no menu of its own: exactly one menu"
            )
            desktop.click(*entries["Visualizza"])
            self.check_normal(kovra)
            calls = monitor.calls()
        self.check(list(entries) == TRAY_MENU, f"the host's menu shows {list(entries)}")
        self.check(
            ("AboutToShow" in calls or "AboutToShowGroup" in calls) and "ContextMenu" not in calls,
            f"the host drew the item's menu itself ({calls})",
        )
        self.shot("host-menu-visualizza")

    def sni_context_menu(self, kovra, item):
        """Hosts that draw no menu (swaybar, KDE) call ContextMenu: one pop-up of
        the program's own, whose "Visualizza" works."""
        self.systray(kovra)
        self.desktop.sni.context_menu(item, *self.desktop.corner())
        popup = kovra.wait_window("the program's pop-up menu", "popup", timeout=5)
        self.shot("context-menu")
        popups = kovra.windows("popup")
        self.check(
            len(popups) == 1 and popup["w"] < 300 and popup["h"] < 150,
            f"ContextMenu opens one small pop-up ({len(popups)}: " f"{popup['w']} x {popup['h']})",
        )
        self.choose(kovra, popup, "Visualizza")
        self.check_normal(kovra)

    def sni_host_restarts(self, kovra):
        """The host dies while the window is hidden, then comes back; gives the
        program's one item on the new host."""
        desktop = self.desktop
        self.systray(kovra)
        desktop.stop_tray()
        wait_for("the window to come back without a host", lambda: self.shown(kovra), timeout=5)
        self.check(True, "the SNI host dies: the hidden window comes back")
        self.shot("host-died")
        desktop.start_tray()
        wait_single("one item in the restarted host", lambda: len(desktop.sni.items()))
        items = desktop.sni.items_of(kovra.pid)
        self.check(len(items) == 1, "the SNI host restarts: exactly one item, the program's")
        self.check_sni_item(desktop.sni, items[0])
        return items[0]

    def sni_chiudi_over_table(self, kovra, item, settings):
        """The currency table open with an edited rate: the menu still works,
        and "Chiudi" ends the program with the table's rates saved."""
        desktop, sni = self.desktop, self.desktop.sni
        table = kovra.open_table()
        kovra.edit_rate(table, "2100")
        sni.menu_click(item, "Visualizza")
        wait_for(
            "the table to become active",
            lambda: desktop.active_window() == int(table["id"]),
            timeout=5,
        )
        self.check(
            self.shown(kovra) and desktop.viewable(table["id"]),
            '"Visualizza" with the table open: both windows shown, the table active',
        )
        self.shot("sni-visualizza-over-table")
        sni.menu_click(item, "Chiudi")
        self.check_ended(kovra, '"Chiudi" over D-Bus', "after-chiudi")
        self.check_table_saved(kovra, b"2100", settings)
        wait_for("the item to leave the host", lambda: not sni.items())


if __name__ == "__main__":
    sys.exit(main(TrayTest))
