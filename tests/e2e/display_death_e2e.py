#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra when its display server dies: the typed rates are kept.

The currency table is open and a rate has been typed into it when the display
server is killed (SIGKILL, as a crash ends it): Xvfb under the program on
X11, sway under the program running natively on Wayland. The program cannot
go on without its display, but before it ends the table saves its rates as a
termination signal would have it save them; money.vlt is left as it was.

Usage: display_death_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       display_death_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (tools missing, outside CI).
"""

import sys

from desktop import wait_for
from harness import EndToEnd, main, snapshot
from layout import CAPTION, LIRA_CHOSEN, MAIN_MENU
from program import WaylandKovra, XKovra
from sway_desktop import TOOLS as SWAY_TOOLS
from x_desktop import TOOLS as X_TOOLS


class DisplayDeathTest(EndToEnd):
    NAME = "display-death"
    TOOLS = sorted(set(X_TOOLS + SWAY_TOOLS + ["convert", "tesseract"]))

    def scenarios(self):
        return [("x-server", self.x_server_dies), ("sway", self.sway_dies)]

    def check_rates_kept(self, kovra, server, rate, settings):
        """server is killed under the program; it ends, and the rates are saved."""
        self.desktop.processes.kill(server)
        status = kovra.wait_exit()
        self.check(status != 0, f"the program ends when {server} dies (status {status})")
        self.check_table_saved(kovra, rate, settings, ended_by=f"{server} dying")

    def x_server_dies(self):
        self.new_desktop("x", tray=None)
        kovra = XKovra(self, self.desktop, self.new_home("x-server", LIRA_CHOSEN))
        main_window = kovra.find_main()
        wait_for(
            "the caption of the first activation",
            lambda: self.desktop.title(main_window["id"]) == CAPTION,
        )
        settings = snapshot(kovra.workdir / "money.vlt")
        kovra.open_menu(MAIN_MENU.index("&Nazioni"), MAIN_MENU)
        table = kovra.wait_window("the currency table", "dialog", "Nazioni")
        kovra.edit_rate(table, "1999,5")
        self.shot("rate-typed")
        self.check_rates_kept(kovra, "Xvfb", b"1999,5", settings)

    def sway_dies(self):
        self.new_desktop("sway")
        kovra = WaylandKovra(self, self.desktop, self.new_home("sway", LIRA_CHOSEN))
        kovra.find_main()
        settings = snapshot(kovra.workdir / "money.vlt")
        table = kovra.open_table()
        kovra.type_rate(table, "2100")
        self.shot("rate-typed")
        self.check_rates_kept(kovra, "sway", b"2100", settings)


if __name__ == "__main__":
    sys.exit(main(DisplayDeathTest))
