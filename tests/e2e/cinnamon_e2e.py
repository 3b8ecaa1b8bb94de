#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra's notification-area icon end to end in Cinnamon's panel (cinnamon
with its xapp-status applet, xapp-sn-watcher as the StatusNotifierWatcher),
the program started with XDG_CURRENT_DESKTOP=X-Cinnamon. Cinnamon draws in
software (LIBGL_ALWAYS_SOFTWARE=1).

The shared scenarios of shell_test.py: the item with its picture, title, tool
tip and menu, its menu through a real right click on the applet
("Visualizza", "Chiudi" with the table open and an edited rate), cinnamon
killed (xapp-sn-watcher stays and says no host is registered) and started
again, a cinnamon that starts after a "SysTray" that found none.

Usage: cinnamon_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       cinnamon_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (Cinnamon or tools missing, outside CI).
"""

import sys

from cinnamon_desktop import TOOLS as CINNAMON_TOOLS, WATCHER, CinnamonDesktop
from harness import main
from shell_test import ShellTest


class CinnamonTest(ShellTest):
    NAME = "cinnamon"
    SHELL = ["cinnamon", WATCHER]
    TOOLS = CINNAMON_TOOLS + ["convert", "tesseract"]
    DESKTOP = CinnamonDesktop
    HOST_GOES = "cinnamon is killed"


if __name__ == "__main__":
    sys.exit(main(CinnamonTest))
