#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra end to end, as a user meets it on a real X server.

Installs the build into a scratch prefix, starts Xvfb, a window manager
(openbox) and a notification-area host (tint2), and starts the program the way
the desktop menu does: the Exec line of the installed desktop entry, which runs
the launcher, which gives the program its working directory under the user's
XDG data home. The program is then driven with real mouse clicks at the places
of its layout and real key presses (xdotool). Results are read from the files
the program writes, from the X server (windows, their sizes and mapping, the
icons embedded in the tray) and from the accessibility bus, as a screen reader
reads the program's texts, never from inside the program.

Every step leaves a screenshot in OUT/e2e-screenshots/desktop/NN-step.png.

Usage: kovra_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       kovra_e2e.py --installed PREFIX --out OUT   (an installed package, e.g. /usr)
Exit status: 0 passed, 1 failed, 77 skipped (tools missing, outside CI).
"""

import sys

from desktop import Failure, busy_cores, wait_for
from harness import EndToEnd, main, snapshot
from layout import (
    ABOUT_CLIENT,
    ABOUT_OK,
    DEFAULT_RATES,
    ED_DECIMALI,
    HELP_MENU,
    LIRA_BUTTON,
    LIRE_100,
    MAIN_CLIENT,
    MAIN_MENU,
    SB_CLEAR,
    SB_CONV1,
    SB_CONV1_NO_CURRENCY,
    SETTINGS_AFTER_CHOICE,
    SETTINGS_AFTER_EXIT,
    ST_DISPLAY,
    ST_DISPLAY1,
    TABLE_CLIENT,
    TRAY_MENU,
    UP_DOWN1,
)
from program import Kovra
from screen import crop
from x_desktop import TOOLS as X_TOOLS, TRAY_TOOLS


class DesktopTest(EndToEnd):
    NAME = "desktop"
    TOOLS = X_TOOLS + TRAY_TOOLS["xembed"] + ["convert"]

    def __init__(self, args):
        super().__init__(args)
        # Sizes seen at scale 1, which the scaled run compares with.
        self.first_box = None
        self.menu_height = None
        self.table_size = None
        self.about_size = None

    def scenarios(self):
        return [
            ("start-and-tray", self.start_and_tray),
            ("busy-cores", self.busy_cores),
            ("scaled", self.scaled),
        ]

    def start_and_tray(self):
        self.new_desktop("x", size=(1024, 768), tray="xembed")
        home = self.new_home("start")
        self.first_run(home)
        self.second_run(home)
        self.flag_error_run()

    def scaled(self):
        if self.about_size is None:
            raise Failure("the sizes at scale 1 are unknown: the first scenario failed")
        self.new_desktop("x", size=(2048, 1536), tray=None)
        self.scaled_run(self.new_home("scaled"))

    # --- First run: first start, conversion, currency table, decimals, Exit ----------

    def first_run(self, home):
        self.log("first run: a fresh working directory")
        kovra = Kovra(self, self.desktop, home)
        self.first_message_and_main_window(kovra)
        self.convert_without_currency(kovra)
        self.choose_lira_in_first_table(kovra)
        self.convert_in_lire(kovra)
        self.spin_decimals_twice(kovra)
        kovra.open_menu(2, MAIN_MENU)
        self.check_ended(kovra, '"&Exit"', "after-exit")
        settings = kovra.workdir / "money.vlt"
        rates = kovra.workdir / "nazioni.vlt"
        self.check(
            settings.read_bytes() == SETTINGS_AFTER_EXIT,
            f"money.vlt is the 48-byte example ({settings.read_bytes()!r})",
        )
        self.check(rates.read_bytes() == DEFAULT_RATES, 'nazioni.vlt unchanged by "&Exit"')

    def first_message_and_main_window(self, kovra):
        """The first start's message box comes before the main window, which is
        centred, of its size, and seeds the working directory."""
        box = kovra.wait_window("the message box of the first start", "dialog", "Kovra", 30)
        self.first_box = box
        self.shot("first-start-message")
        self.check(not kovra.windows("main"), "the message box comes before the main window")
        kovra.dismiss_box(box)

        main = kovra.find_main()
        self.dismiss_late_boxes(kovra)
        self.shot("main-window")
        self.check(
            main["w"] == MAIN_CLIENT[0],
            f"main window is {MAIN_CLIENT[0]} pixels wide " f"(is {main['w']})",
        )
        self.require(0 < kovra.menu_height < 60, f"menu bar height found: {kovra.menu_height}")
        self.menu_height = kovra.menu_height
        self.check_centred(main, "the main window")
        self.check_seeded(kovra.workdir)

    def type_amount(self, kovra, what):
        """Types 100 into the upper display, then waits until it shows 100."""
        kovra.click_main(ST_DISPLAY)
        kovra.desktop.type("100")
        wait_for(what, lambda: kovra.text(kovra.main, ST_DISPLAY) == "100")

    def convert_without_currency(self, kovra):
        """Typing an amount and converting it before any currency is chosen: the
        lower display shows 0."""
        self.type_amount(kovra, "the typed amount in the upper display")
        kovra.click_main(SB_CONV1_NO_CURRENCY)
        result = wait_for(
            "a result in the lower display", lambda: kovra.text(kovra.main, ST_DISPLAY1)
        )
        self.shot("amount-converted")
        self.check(result == "0", f"conversion before any currency shows 0 (shows {result!r})")

    def choose_lira_in_first_table(self, kovra):
        """The currency table: its file is missing, so it says so and shows the
        defaults; choosing the Lira row writes the settings at once, closing the
        table writes the rates."""
        kovra.open_menu(0, MAIN_MENU)
        box = kovra.wait_window("the rates file message", "dialog", "Kovra")
        self.shot("currency-table-message")
        kovra.dismiss_box(box)
        table = kovra.wait_window("the currency table", "dialog", "Nazioni")
        self.table_size = self.check_dialog(
            table, TABLE_CLIENT, "the currency table", "currency-table"
        )

        settings = kovra.workdir / "money.vlt"
        self.desktop.click(*kovra.at(table, LIRA_BUTTON))
        wait_for(
            "the settings file after choosing the Lira row",
            lambda: settings.exists() and settings.read_bytes() == SETTINGS_AFTER_CHOICE,
            5,
        )
        self.check(True, "choosing Lira writes money.vlt at once, decimals still 0")
        self.shot("lira-chosen")

        self.desktop.activate(table["id"])
        self.desktop.key("alt+F4")
        kovra.wait_gone("the currency table", table)
        rates = kovra.workdir / "nazioni.vlt"
        wait_for("the rates file", lambda: rates.exists(), 5)
        self.check(
            rates.read_bytes() == DEFAULT_RATES,
            f"nazioni.vlt holds the defaults ({rates.read_bytes()!r})",
        )
        self.shot("currency-table-closed")

    def convert_in_lire(self, kovra):
        """100 Euro in Lire, at the Lira's rate and no decimals."""
        kovra.click_main(SB_CLEAR)
        self.type_amount(kovra, "the typed amount")
        kovra.click_main(SB_CONV1)
        result = wait_for(
            "the Lira result",
            lambda: (shown := kovra.text(kovra.main, ST_DISPLAY1)) not in ("", "0") and shown,
        )
        path = self.shot("lira-conversion")
        self.check(result == LIRE_100, f"100 Euro in Lire shows {LIRE_100} (shows {result!r})")
        self.crop_window(path, kovra.main["id"], self.shots / "main-window.png")

    def spin_decimals_twice(self, kovra):
        """Two clicks on the spinner's up arrow, each changing the decimals box."""
        for step in (1, 2):
            self.click_decimals_up(kovra, f"the decimals box to change after click {step}")
        self.shot("decimals-2")

    def dismiss_late_boxes(self, kovra):
        """The first activation may report a flag picture it cannot load: closes such
        boxes, keeping their screenshots."""
        extra = 0
        while True:
            try:
                more = wait_for("", lambda: kovra.windows("dialog", "Kovra"), timeout=1.0)
            except Failure:
                break
            extra += 1
            self.shot("first-activation-message")
            kovra.dismiss_box(more[0])
            self.require(extra <= 2, "at most two message boxes at the first start")
        if extra:
            self.log(f"  note: {extra} further message box(es) at the first start, see screenshots")

    def check_dialog(self, window, client, what, step):
        """A dialog just opened (a screenshot named step): its client area is
        client (width, height) and it stands centred; gives its size."""
        self.shot(step)
        size = (window["w"], window["h"])
        self.check(
            size == client, f"{what} is {client[0]} x {client[1]} (is {size[0]} x {size[1]})"
        )
        self.check_centred(window, what)
        return size

    def check_centred(self, window, what):
        """The window, its frame counted, stands at the centre of the work area
        once the window manager has framed it."""
        dx, dy = self.off_centre(window, what)
        self.check(
            max(abs(dx), abs(dy)) <= 1,
            f"{what} centred on the screen with its frame (off by {dx:g}, {dy:g})",
        )

    def off_centre(self, window, what):
        """How far the window, its frame counted, stands from the centre of the
        work area (dx, dy), once it is there or after 3 s."""
        area_x, area_y, area_w, area_h = self.desktop.work_area()

        def offsets():
            info = self.desktop.info(window["id"]) or window
            left, right, top, bottom = self.desktop.frame_extents(window["id"])
            return (
                (2 * (info["x"] - left - area_x) + left + info["w"] + right - area_w) / 2,
                (2 * (info["y"] - top - area_y) + top + info["h"] + bottom - area_h) / 2,
            )

        try:
            wait_for(f"{what} centred", lambda: max(map(abs, offsets())) <= 1, 3)
        except Failure:
            pass
        return offsets()

    def check_seeded(self, workdir):
        data = self.prefix / "share/kovra"
        files = sorted(p.name for p in data.iterdir())
        same = all(
            (workdir / name).is_file()
            and (workdir / name).read_bytes() == (data / name).read_bytes()
            for name in files
        )
        self.check(
            len(files) == 12 and same,
            f"working directory {workdir} seeded with {len(files)} data files",
        )

    def crop_window(self, shot, window, target):
        info = self.desktop.info(window)
        left, right, top, bottom = self.desktop.frame_extents(window)
        crop(
            shot,
            (info["x"] - left, info["y"] - top, info["w"] + left + right, info["h"] + top + bottom),
            target,
        )

    # --- Second run: the about box, tray mode, "Chiudi" ------------------------------

    def second_run(self, home):
        self.log("second run: tray mode")
        settings = home / ".local/share/kovra/money.vlt"
        saved = snapshot(settings)
        kovra = Kovra(self, self.desktop, home)
        kovra.find_main()
        kovra.wait_activated()
        self.shot("second-start")
        self.check(not kovra.windows("dialog"), "a start with the files shows no message")
        self.about_box(kovra)
        # A change that only "&Exit" would save.
        self.click_decimals_up(kovra, "the decimals box to change")
        self.check(self.desktop.tray_icons() == [], 'no tray icon before "SysTray"')
        popup = self.tray_menu(kovra, 1)
        self.visualizza(kovra, popup)
        popup = self.tray_menu(kovra, 2)
        self.desktop.click(popup["x"] + popup["w"] // 2, popup["y"] + popup["h"] * 3 // 4)
        status = kovra.wait_exit()
        wait_for("the icon to leave the tray", lambda: not self.desktop.tray_icons())
        self.shot("after-chiudi")
        self.check(status == 0, f'"Chiudi" ends the program with status 0 (got {status})')
        self.check(True, "the icon is gone")
        self.check(snapshot(settings) == saved, '"Chiudi" leaves money.vlt untouched')

    def about_box(self, kovra):
        """The about box: its size, centred, closed by its OK button."""
        kovra.open_menu(1, HELP_MENU, next_menu=True)
        about = kovra.wait_window("the about box", "dialog", "Autore")
        self.about_size = self.check_dialog(about, ABOUT_CLIENT, "the about box", "about")
        self.desktop.click(*kovra.at(about, ABOUT_OK))
        kovra.wait_gone("the about box", about)

    def click_decimals_up(self, kovra, what):
        """A click on the spinner's up arrow; waits until the decimals box shows
        one more."""
        after = str(int(kovra.text(kovra.main, ED_DECIMALI)) + 1)
        kovra.click_main(UP_DOWN1, dy=5)
        wait_for(what, lambda: kovra.text(kovra.main, ED_DECIMALI) == after)

    def tray_menu(self, kovra, round_):
        """ "SysTray" (round_ 1 or 2): the window hides behind exactly one icon, the
        program's; a right click on it opens the tray menu, which it gives."""
        main = kovra.main
        kovra.open_menu(1, MAIN_MENU)
        wait_for(
            "the main window to hide",
            lambda: not (self.desktop.info(main["id"]) or {}).get("viewable"),
        )
        icons = wait_for("the tray icon", lambda: self.desktop.tray_icons())
        self.shot(f"tray-{round_}")
        self.check(
            len(icons) == 1,
            f'"SysTray" {round_}: exactly one icon in the tray ' f"(found {len(icons)})",
        )
        self.check(
            "kovra" in self.desktop.prop(icons[0], "WM_CLASS"),
            "the embedded icon is the program's",
        )
        self.check(
            int(main["id"]) not in self.desktop.client_list(),
            "the hidden window has left the window manager's client list",
        )
        icon = self.desktop.info(icons[0])
        self.desktop.click(icon["x"] + icon["w"] // 2, icon["y"] + icon["h"] // 2, "right")
        popup = kovra.wait_window("the tray menu", "popup")
        self.shot(f"tray-menu-{round_}")
        return popup

    def visualizza(self, kovra, popup):
        """ "Visualizza" in the tray menu shows the window and leaves the icon."""
        main = kovra.main
        kovra.click_popup(popup, 0, len(TRAY_MENU))
        wait_for(
            "the main window to come back",
            lambda: (self.desktop.info(main["id"]) or {}).get("viewable"),
        )
        self.shot("back-from-tray")
        self.check(
            len(self.desktop.tray_icons()) == 1,
            '"Visualizza" shows the window and leaves the icon',
        )
        self.check(
            int(main["id"]) in self.desktop.client_list(),
            "the shown window is back in the client list",
        )

    # --- Placement on two busy cores -------------------------------------------

    def busy_cores(self):
        """The main window, the currency table and the about box, each a new
        window framed by the window manager, shown again and again while busy
        loops share two cores with the X server, the window manager, the tray
        and the program: every one stands centred. Each start is a first start
        (its message boxes come first), and the rates file is removed before
        each opening of the table, so that its message comes before it, as at
        its first opening."""
        starts, openings = 3, 4
        placed = []  # (what, dx, dy) of every window shown
        with busy_cores(2) as cores:
            self.log(f"  on cores {cores}, with busy loops")
            self.new_desktop("x", size=(1024, 768), tray="xembed")
            for start in range(1, starts + 1):
                kovra = Kovra(self, self.desktop, self.new_home(f"busy-{start}"))
                kovra.dismiss_box(kovra.wait_window("the first message box", "dialog", "Kovra", 30))
                main = kovra.find_main()
                self.dismiss_late_boxes(kovra)
                placed.append((f"main window {start}", *self.off_centre(main, "the main window")))
                for opening in range(1, openings + 1):
                    (kovra.workdir / "nazioni.vlt").unlink(missing_ok=True)
                    kovra.open_menu(0, MAIN_MENU)
                    kovra.dismiss_box(
                        kovra.wait_window("the rates file message", "dialog", "Kovra")
                    )
                    table = kovra.wait_window("the currency table", "dialog", "Nazioni")
                    placed.append(
                        (f"table {start}.{opening}", *self.off_centre(table, "the table"))
                    )
                    self.desktop.activate(table["id"])
                    self.desktop.key("alt+F4")
                    kovra.wait_gone("the currency table", table)
                    kovra.open_menu(1, HELP_MENU, next_menu=True)
                    about = kovra.wait_window("the about box", "dialog", "Autore")
                    placed.append(
                        (f"about box {start}.{opening}", *self.off_centre(about, "the about box"))
                    )
                    self.desktop.click(*kovra.at(about, ABOUT_OK))
                    kovra.wait_gone("the about box", about)
                kovra.open_menu(2, MAIN_MENU)
                self.check(kovra.wait_exit() == 0, f'start {start} ends by "&Exit"')
        wrong = [
            f"{what} off by ({dx:g}, {dy:g})"
            for what, dx, dy in placed
            if max(abs(dx), abs(dy)) > 1
        ]
        self.check(
            not wrong,
            f"{len(placed) - len(wrong)} of {len(placed)} windows centred on two busy cores"
            + (": " + ", ".join(wrong) if wrong else ""),
        )

    # --- A start whose flag cannot be loaded: the title bar stays empty ------------

    def flag_error_run(self):
        self.log("a start whose flag file is missing")
        settings = SETTINGS_AFTER_CHOICE.replace(b"Flgitaly.ico", b"Flgnone.ico")
        kovra = Kovra(self, self.desktop, self.new_home("flag-error", {"money.vlt": settings}))
        main = kovra.find_main()
        box = kovra.wait_window("the flag's error box", "dialog", "Kovra")
        self.shot("flag-error")
        self.check(
            self.desktop.title(main["id"]).strip() == "",
            "the title bar is empty while the start-up error box is shown "
            f"(reads {self.desktop.title(main['id'])!r})",
        )
        kovra.dismiss_box(box)
        kovra.wait_activated()
        self.desktop.activate(main["id"])
        self.desktop.key("alt+F4")
        self.check(kovra.wait_exit() == 0, "closed by its title bar after the error")

    # --- Third run: everything twice as large -------------------------------------

    def scaled_run(self, home):
        self.log("third run: QT_SCALE_FACTOR=2 on a screen of twice the size")
        kovra = Kovra(self, self.desktop, home, scale=2)
        screen = self.desktop.size

        def inside(window, what):
            left, right, top, bottom = self.desktop.frame_extents(window["id"])
            fits = (
                window["x"] - left >= 0
                and window["y"] - top >= 0
                and window["x"] + window["w"] + right <= screen[0]
                and window["y"] + window["h"] + bottom <= screen[1]
            )
            self.check(fits, f"{what} lies wholly on the screen")

        def doubled(window, size, what):
            w, h = window["w"], window["h"]
            self.check(
                abs(w - 2 * size[0]) <= 4 and abs(h - 2 * size[1]) <= 4,
                f"{what} is {w} x {h}, about twice {size[0]} x {size[1]}",
            )

        box = kovra.wait_window("the first message box", "dialog", "Kovra", 30)
        self.shot("scaled-message")
        doubled(box, (self.first_box["w"], self.first_box["h"]), "the message box")
        kovra.dismiss_box(box)
        main = kovra.find_main()
        self.dismiss_late_boxes(kovra)
        self.shot("scaled-main-window")
        doubled(main, (MAIN_CLIENT[0], MAIN_CLIENT[1] + self.menu_height), "the main window")
        self.check(
            abs(kovra.menu_height - 2 * self.menu_height) <= 4,
            f"the menu bar is {kovra.menu_height} high, about twice {self.menu_height}",
        )
        inside(main, "the main window")

        kovra.open_menu(0, MAIN_MENU)
        box = kovra.wait_window("the rates file message", "dialog", "Kovra")
        kovra.dismiss_box(box)
        table = kovra.wait_window("the currency table", "dialog", "Nazioni")
        self.shot("scaled-currency-table")
        doubled(table, self.table_size, "the currency table")
        inside(table, "the currency table")
        self.desktop.activate(table["id"])
        self.desktop.key("alt+F4")
        kovra.wait_gone("the currency table", table)

        kovra.open_menu(1, HELP_MENU, next_menu=True)
        about = kovra.wait_window("the about box", "dialog", "Autore")
        self.shot("scaled-about")
        doubled(about, self.about_size, "the about box")
        inside(about, "the about box")
        self.desktop.click(*kovra.at(about, ABOUT_OK))
        kovra.wait_gone("the about box", about)

        kovra.open_menu(2, MAIN_MENU)
        self.check(kovra.wait_exit() == 0, 'the scaled program ends by "&Exit"')


if __name__ == "__main__":
    sys.exit(main(DesktopTest))
