#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra end to end on a headless Wayland desktop: sway with waybar's tray.

The program runs natively on Wayland (QT_QPA_PLATFORM=wayland), started from
its desktop entry. It takes pointer clicks on the keypad (a virtual pointer)
and typed keys (wtype); the currency table is modal and saves what was typed;
"SysTray" hides the window behind a StatusNotifierItem whose menu waybar draws
itself, and the item's menu brings the window back and ends the program, with
the table open too; waybar dying gives the window back, and waybar restarting
shows one item. On an output at scale 2 the windows keep their logical size
and are drawn twice as large.

The windows are read from sway's tree (IPC), the item from the bus, the
program's texts from the accessibility bus, as a screen reader reads them, the
results from the files the program writes, waybar's menu and the size of the
windows' pixels at scale 2 from grim's screenshots. As
root, sway, waybar and the bus run as an unprivileged user (sway refuses
root); the program and the test stay root. Every step leaves a screenshot in
OUT/e2e-screenshots/wayland/.

Usage: wayland_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       wayland_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (tools missing, outside CI).
"""

import sys

from desktop import wait_for, wait_single, wait_steady
from harness import EndToEnd, main, snapshot
from layout import (
    CAPTION,
    DEFAULT_RATE_LINES,
    KEYPAD,
    LIRA_BUTTON,
    LIRA_CHOSEN,
    MAIN_CLIENT,
    MAIN_MENU,
    SB_CLEAR,
    SB_CONV1,
    ST_DISPLAY,
    ST_DISPLAY1,
    TABLE_CLIENT,
    TITLE,
    TRAY_MENU,
    rates_file,
)
from program import Kovra
from screen import colour_pixels
from sni import BusMonitor
from sway_desktop import TOOLS as SWAY_TOOLS

BLACK = "rgb(0,0,0)"
# 123 Euro at 1936,27 Lire each, with no decimals and "." between thousands.
LIRE_FOR_123 = "238.161"


def settings_with_rate(rate_text):
    """money.vlt once the Lira row was chosen with that rate, decimals 0."""
    return b"Lira\r\n" + rate_text + b"\r\n0\r\nFlgitaly.ico\r\n"


class WaylandTest(EndToEnd):
    NAME = "wayland"
    TOOLS = SWAY_TOOLS + ["convert", "tesseract"]

    def scenarios(self):
        return [("window", self.main_window), ("tray", self.tray), ("scale-2", self.scale_2)]

    def start(self, name):
        kovra = Kovra(self, self.desktop, self.new_home(name, LIRA_CHOSEN))
        kovra.find_main()
        return kovra

    # --- the main window, the keypad, the keyboard and the table ---------------

    def main_window(self):
        """The main window on Wayland: pointer and keyboard, the modal table, "&Exit"."""
        desktop = self.new_desktop("sway")
        self.log(f"  sway and waybar up in {desktop.start_seconds:.2f} s")
        kovra = self.start("window")
        window = kovra.main
        self.shot("main-window")
        _, _, width, height = kovra.content(window)
        self.check(
            width == MAIN_CLIENT[0] and 0 < kovra.menu_height < 60,
            f"the main window runs natively: {width} x {height}, menu bar "
            f"{kovra.menu_height} high",
        )
        self.check(window["focused"], "the new main window has the keyboard focus")

        # The keypad by the pointer, the keyboard by wtype, the conversion; the
        # displays are read as a screen reader reads them.
        empty = kovra.text(kovra.main, ST_DISPLAY)
        for digit in "123":
            kovra.click_main(KEYPAD[digit])
        wait_for('"123" clicked on the keypad', lambda: kovra.text(kovra.main, ST_DISPLAY) == "123")
        self.shot("keypad-123")
        self.check(True, 'clicks on the keypad show "123"')
        kovra.click_main(SB_CLEAR)
        wait_for("the display to clear", lambda: kovra.text(kovra.main, ST_DISPLAY) == empty)
        self.desktop.type("123")
        wait_for('"123" typed', lambda: kovra.text(kovra.main, ST_DISPLAY) == "123")
        self.shot("typed-123")
        self.check(True, 'keys typed on the keyboard show "123"')
        kovra.click_main(SB_CONV1)
        wait_for(
            "the conversion result", lambda: kovra.text(kovra.main, ST_DISPLAY1) == LIRE_FOR_123
        )
        self.shot("converted")
        self.check(True, f'"Euro -> Lira" shows 123 Euro as {LIRE_FOR_123} Lire')

        # The currency table is modal; it takes what the keyboard types.
        table = kovra.open_table()
        self.shot("table")
        _, _, width, height = kovra.content(table)
        self.check(
            (width, height) == TABLE_CLIENT,
            f"the currency table is {TABLE_CLIENT[0]} x {TABLE_CLIENT[1]} "
            f"(is {width} x {height})",
        )
        before = kovra.text(kovra.main, ST_DISPLAY)
        kovra.click_main(KEYPAD["1"])
        wait_steady(
            "the main window's display while the table is open",
            lambda: kovra.text(kovra.main, ST_DISPLAY),
            before,
            settle=0.5,
        )
        self.check(True, "the table is modal: the main window's keypad takes no click")
        kovra.edit_rate(table, "2000")
        settings = kovra.workdir / "money.vlt"
        self.desktop.click(*kovra.at(table, LIRA_BUTTON))
        chosen = settings_with_rate(b" 2.00000000000000E+0003")
        wait_for(
            "money.vlt after choosing Lira at 2000",
            lambda: settings.read_bytes() == chosen,
            timeout=5,
        )
        self.check(True, "the typed rate and the Lira button reach money.vlt")
        self.shot("table-lira-2000")
        # The table's close button, as sway offers it: a close request.
        self.desktop.swaymsg(f"[con_id={table['id']}]", "kill")
        wait_for("the table to close", lambda: kovra.window("Nazioni") is None)
        rates = (kovra.workdir / "nazioni.vlt").read_bytes()
        self.check(
            rates == rates_file([b"2000"] + DEFAULT_RATE_LINES[1:]),
            f"the closed table saved the typed rate ({rates!r})",
        )

        kovra.open_menu(MAIN_MENU.index("&Exit"), MAIN_MENU)
        self.check_ended(kovra, '"&Exit"', "after-exit")
        self.check(settings.read_bytes() == chosen, '"&Exit" saved the same settings')

    # --- tray mode through waybar ----------------------------------------------

    def tray(self):
        """Tray mode through waybar: the item, the menus, waybar restarting, the
        table open when "Chiudi" comes."""
        desktop = self.new_desktop("sway")
        kovra = self.start("tray")
        settings = snapshot(kovra.workdir / "money.vlt")
        item = self.hide_to_tray(kovra)
        self.clicks_do_nothing(kovra, item)
        self.waybar_menu(kovra)
        self.context_menu(kovra, item)
        self.to_tray(kovra)
        desktop.sni.menu_click(item, "Visualizza")
        kovra.wait_window("the window back from the tray", title=CAPTION, timeout=5)
        self.check(True, '"clicked" on "Visualizza" over D-Bus gives back the window')
        item = self.waybar_restarts(kovra)
        self.chiudi_over_table(kovra, item, settings)

    def to_tray(self, kovra):
        """ "SysTray": the window leaves sway's tree."""
        kovra.open_menu(MAIN_MENU.index("SysTray"), MAIN_MENU)
        wait_for("the window to hide", lambda: not kovra.windows())

    def hide_to_tray(self, kovra):
        """ "SysTray" hides the window behind exactly one item; gives the item."""
        self.to_tray(kovra)
        self.check(True, '"SysTray" hides the window')
        return self.check_one_item(self.desktop.sni, kovra, "tray-icon")

    def clicks_do_nothing(self, kovra, item):
        """Left and middle clicks do nothing."""
        self.desktop.sni.activate(item)
        self.desktop.sni.secondary_activate(item)
        wait_steady(
            "no window after Activate and SecondaryActivate",
            lambda: len(kovra.windows()),
            0,
            settle=0.5,
        )
        self.check(True, "Activate and SecondaryActivate leave the window hidden")

    def bar_icon(self):
        """The point of the item's icon, at the bar's right end."""
        return self.desktop.outputs()[0]["rect"]["width"] - 12, 15

    def waybar_menu(self, kovra):
        """A real right click on waybar's icon: waybar draws the item's menu
        below it, read where the screen changed; a click on its "Visualizza"
        entry gives back the focused window."""
        desktop = self.desktop
        with BusMonitor(
            desktop.bus_address,
            "interface='com.canonical.dbusmenu'",
            "interface='org.kde.StatusNotifierItem'",
        ) as monitor:
            before = desktop.screenshot(self.area / "before-menu.png")
            desktop.click(*self.bar_icon(), "right")
            entries = wait_for("waybar's menu on the screen", lambda: self.menu_drawn_since(before))
            self.shot("waybar-menu")
            self.check(not kovra.windows(), "the program opens no window of its own")
            desktop.click(*entries["Visualizza"])
            kovra.wait_window("the window back from the tray", title=CAPTION, timeout=5)
            calls = monitor.calls()
        self.check(list(entries) == TRAY_MENU, f"waybar's menu shows {list(entries)}")
        self.check(
            any(call.startswith("AboutToShow") for call in calls) and "ContextMenu" not in calls,
            f"waybar drew the item's menu itself ({calls})",
        )
        wait_for(
            "the window to take the focus",
            lambda: (kovra.window(CAPTION) or {}).get("focused"),
            timeout=5,
        )
        self.check(True, '"Visualizza" in waybar\'s menu gives back the focused window')
        self.shot("visualizza")

    def context_menu(self, kovra, item):
        """Hosts that draw no menu (swaybar, KDE) call ContextMenu: one small
        pop-up of the program's own, whose "Visualizza" works."""
        self.to_tray(kovra)
        self.desktop.sni.context_menu(item, *self.bar_icon())
        popup = kovra.wait_window("the program's pop-up menu", title=TITLE, timeout=5)
        entries = wait_for(
            "the pop-up's entries",
            lambda: (shown := kovra.popup_entries(popup)) and list(shown) == TRAY_MENU and shown,
        )
        self.shot("context-menu")
        _, _, width, height = kovra.content(popup)
        self.check(
            len(kovra.windows()) == 1 and width < 300 and height < 150,
            f"ContextMenu opens one small pop-up ({width} x {height})",
        )
        self.desktop.click(*entries["Visualizza"])
        kovra.wait_window("the window back from the pop-up", title=CAPTION, timeout=5)
        self.check(
            kovra.window(TITLE) is None,
            '"Visualizza" in the pop-up gives back the ' "window and closes the pop-up",
        )

    def waybar_restarts(self, kovra):
        """waybar dies while the window is hidden, then comes back; gives the
        program's one item in the new waybar."""
        desktop = self.desktop
        self.to_tray(kovra)
        desktop.stop_tray()
        kovra.wait_window("the window back without a tray", title=CAPTION, timeout=5)
        self.check(True, "waybar dies: the hidden window comes back")
        self.shot("waybar-died")
        desktop.start_tray()
        wait_single("one item in the restarted waybar", lambda: len(desktop.sni.items()))
        items = desktop.sni.items_of(kovra.pid)
        self.check(len(items) == 1, "waybar restarts: exactly one item, the program's")
        self.shot("waybar-restarted")
        return items[0]

    def chiudi_over_table(self, kovra, item, settings):
        """The table open with a typed rate: the item's menu still works, and
        "Chiudi" ends the program with the table's rates saved."""
        sni = self.desktop.sni
        table = kovra.open_table()
        kovra.edit_rate(table, "2100")
        sni.menu_click(item, "Visualizza")
        wait_for(
            "the table to keep the focus",
            lambda: (kovra.window("Nazioni") or {}).get("focused"),
            timeout=5,
        )
        self.check(
            kovra.window(CAPTION) is not None,
            '"Visualizza" with the table open: both windows shown, the table focused',
        )
        self.shot("visualizza-over-table")
        sni.menu_click(item, "Chiudi")
        self.check_ended(kovra, '"Chiudi" over D-Bus', "after-chiudi")
        self.check_table_saved(kovra, b"2100", settings)

    # --- an output at scale 2 ---------------------------------------------------

    def scale_2(self):
        """An output at scale 2: logical sizes kept, twice the pixels."""
        desktop = self.new_desktop("sway", size=(1920, 1200))
        desktop.set_scale(2)
        kovra = self.start("scale-2")
        window = kovra.main
        path = self.shot("main-window")
        _, _, width, height = kovra.content(window)
        self.check(
            width == MAIN_CLIENT[0] and 0 < kovra.menu_height < 60,
            f"at scale 2 the main window keeps its logical size ({width} x {height})",
        )
        display = kovra.main_box(ST_DISPLAY, inset=1, pixels=2)
        black, _ = colour_pixels(path, display, BLACK)
        self.check(
            black >= 0.9 * display[2] * display[3],
            f"the upper display fills {display[2]} x {display[3]} screen pixels, twice "
            f"its size ({black} black pixels)",
        )
        table = kovra.open_table()
        self.shot("table")
        _, _, width, height = kovra.content(table)
        self.check(
            (width, height) == TABLE_CLIENT,
            f"at scale 2 the table keeps its logical size ({width} x {height})",
        )
        self.desktop.swaymsg(f"[con_id={table['id']}]", "kill")
        wait_for("the table to close", lambda: kovra.window("Nazioni") is None)
        kovra.open_menu(MAIN_MENU.index("&Exit"), MAIN_MENU)
        self.check(kovra.wait_exit() == 0, 'the program at scale 2 ends by "&Exit"')


if __name__ == "__main__":
    sys.exit(main(WaylandTest))
