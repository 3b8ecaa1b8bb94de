#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra's notification-area icon end to end in MATE's panel (mate-panel with
its notification area applet as the StatusNotifierItem host), the program
started with XDG_CURRENT_DESKTOP=MATE.

The shared scenarios of shell_test.py: the item with its picture, title, tool
tip and menu, the applet's menu through a real right click ("Visualizza",
"Chiudi" with the table open and an edited rate), the panel killed and
started again, a panel that starts after a "SysTray" that found none.

Usage: mate_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       mate_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (mate-panel or tools missing, outside CI).
"""

import sys

from harness import main
from mate_desktop import TOOLS as MATE_TOOLS, MateDesktop
from shell_test import ShellTest


class MateTest(ShellTest):
    NAME = "mate"
    SHELL = ["mate-panel"]
    TOOLS = MATE_TOOLS + ["convert", "tesseract"]
    DESKTOP = MateDesktop
    HOST_GOES = "the panel is killed"


if __name__ == "__main__":
    sys.exit(main(MateTest))
