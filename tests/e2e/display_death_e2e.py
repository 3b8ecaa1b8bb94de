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


from harness import EndToEnd, main, snapshot
from layout import LIRA_CHOSEN
from program import Kovra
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

    def rate_typed(self, name, rate):
        """The program started with both data files, the currency table open and
        rate (bytes) typed over the Lira's rate; money.vlt's snapshot."""
        kovra = Kovra(self, self.desktop, self.new_home(name, LIRA_CHOSEN))
        kovra.find_main()
        kovra.wait_activated()
        settings = snapshot(kovra.workdir / "money.vlt")
        kovra.edit_rate(kovra.open_table(), rate.decode())
        self.shot("rate-typed")
        return kovra, settings

    def x_server_dies(self):
        self.new_desktop("x", tray=None)
        kovra, settings = self.rate_typed("x-server", b"1999,5")
        self.check_rates_kept(kovra, "Xvfb", b"1999,5", settings)

    def sway_dies(self):
        self.new_desktop("sway")
        kovra, settings = self.rate_typed("sway", b"2100")
        self.check_rates_kept(kovra, "sway", b"2100", settings)


if __name__ == "__main__":
    sys.exit(main(DisplayDeathTest))
