#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Three copies of Kovra at once in one working directory, on a slow disk.

The installed program runs three times on one X desktop, with one home and so
one working directory, each copy's every flush to disk 1.5 s slower (an
LD_PRELOAD shim, as on a network home or a busy USB disk). In an order drawn
from a seed (reported; KOVRA_TEST_SEED repeats it) the copies open their
currency tables, type a rate each into a row of their own, choose their row's
currency and close their tables, each step sent without waiting for the saves
of the others, so that saves meet saves and tables open during saves. No copy
may then say that a file was not found, the rates file must hold all three
rates, the settings file one of the choices whole, and "&Exit" of every copy,
with nothing changed since, must leave it as it is.

The windows are reached by the window system alone (each copy's by its
process), the controls at the places of the layout: the three copies register
under one name on the accessibility bus.

Usage: several_copies_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       several_copies_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (tools missing, outside CI).
"""

import os
import random
import subprocess
import sys
import time

from harness import EndToEnd, main
from layout import DEFAULT_RATE_LINES, LIRA_CHOSEN, rates_file
from program import Kovra
from x_desktop import TOOLS as X_TOOLS

SLOW_FSYNC = """
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

/* fsync, 1.5 s slower. */
int fsync(int fd) {
    const struct timespec pause = {1, 500000000};
    nanosleep(&pause, 0);
    return (int)syscall(SYS_fsync, fd);
}
"""

# Each copy's row of the table: the currency, its line in nazioni.vlt, and the
# centres of its rate box and its button in the table's client area.
ROWS = [
    ("Marco", 3, (84, 112), (148, 112)),
    ("Sterlina", 6, (84, 208), (148, 208)),
    ("Yen", 7, (84, 240), (148, 240)),
]
STEPS = ["open", "type", "choose", "close"]


class SeveralCopiesTest(EndToEnd):
    NAME = "several-copies"
    TOOLS = sorted(set(X_TOOLS + ["cc"]))

    def scenarios(self):
        return [("three-copies", self.three_copies)]

    def slow_fsync(self):
        """The shim, built for this run."""
        source = self.area / "slow_fsync.c"
        library = self.area / "slow_fsync.so"
        source.write_text(SLOW_FSYNC)
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", library, source], check=True)
        return library

    def point(self, kovra, window, place):
        x, y, _, _ = kovra.content(window)
        return x + place[0], y + place[1]

    def message_boxes(self, copies):
        return [box for kovra in copies for box in kovra.windows("dialog", "Kovra")]

    def three_copies(self):
        seed = int(os.environ.get("KOVRA_TEST_SEED", random.randrange(2**32)))
        self.log(f"seed {seed} (KOVRA_TEST_SEED={seed} repeats this order)")
        order = random.Random(seed)
        self.new_desktop("x", tray=None)
        home = self.new_home("copies", LIRA_CHOSEN)
        shim = self.slow_fsync()
        copies = []
        for _ in ROWS:
            kovra = Kovra(self, self.desktop, home, LD_PRELOAD=str(shim))
            kovra.find_main()
            kovra.wait_activated()
            copies.append(kovra)
        self.require(not self.message_boxes(copies), "three copies started without a message")

        # Each copy's steps in their order, the copies' steps mixed at random.
        pending = [list(STEPS) for _ in copies]
        rates = [
            f"{order.randrange(10, 99)},{index}{order.randrange(10, 99)}" for index in range(3)
        ]
        tables = [None] * len(copies)
        while any(pending):
            index = order.choice([i for i, steps in enumerate(pending) if steps])
            step = pending[index].pop(0)
            kovra = copies[index]
            name, line, box, button = ROWS[index]
            self.log(f"copy {index + 1}: {step}")
            self.require(not self.message_boxes(copies), "no copy says a file was not found")
            if step == "open":
                self.desktop.activate(kovra.main["id"])
                self.desktop.key("alt+m", "n")
                tables[index] = kovra.wait_window("the currency table", "dialog", "Nazioni")
            elif step == "type":
                self.desktop.activate(tables[index]["id"])
                self.desktop.click(*self.point(kovra, tables[index], box))
                self.desktop.key("ctrl+a")
                self.desktop.type(rates[index])
                self.desktop.key("Tab")
            elif step == "choose":
                self.desktop.activate(tables[index]["id"])
                self.desktop.click(*self.point(kovra, tables[index], button))
            else:
                self.desktop.activate(tables[index]["id"])
                self.desktop.key("alt+F4")
        for kovra, table in zip(copies, tables):
            kovra.wait_gone("the currency table", table, timeout=30)
        self.shot("tables-closed")
        self.check(not self.message_boxes(copies), "no copy said a file was not found")

        lines = list(DEFAULT_RATE_LINES)
        for (_, line, _, _), rate in zip(ROWS, rates):
            lines[line] = rate.encode()
        saved = (home / ".local/share/kovra/nazioni.vlt").read_bytes()
        self.check(saved == rates_file(lines), f"nazioni.vlt holds every copy's rate ({saved!r})")
        settings = home / ".local/share/kovra/money.vlt"
        chosen = settings.read_bytes()
        parts = chosen.split(b"\r\n")
        self.check(
            len(parts) == 5
            and parts[4] == b""
            and parts[0].decode() in [row[0] for row in ROWS]
            and parts[3].startswith(b"Flg"),
            f"money.vlt holds one copy's choice, whole ({chosen!r})",
        )

        order.shuffle(copies)
        for kovra in copies:
            self.desktop.activate(kovra.main["id"])
            self.desktop.key("alt+m", "e")
            self.check(kovra.wait_exit(15) == 0, '"&Exit" ends a copy')
            time.sleep(0.1)
        self.check(
            settings.read_bytes() == chosen,
            f'"&Exit" with nothing changed leaves money.vlt as it was ({settings.read_bytes()!r})',
        )


if __name__ == "__main__":
    sys.exit(main(SeveralCopiesTest))
