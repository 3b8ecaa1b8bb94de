#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra's notification-area icon end to end in LXQt's panel (lxqt-panel with
its Status Notifier plugin, which is the watcher and the host), the program
started with XDG_CURRENT_DESKTOP=LXQt, so that Qt loads LXQt's platform theme
where it is installed (lxqt-qtplugin, for Qt 6 from LXQt 2.0 on): the theme
then exports the item and its menu itself.

The shared scenarios of shell_test.py: the item with its picture, title, tool
tip and menu, the panel's menu through a real right click ("Visualizza",
"Chiudi" with the table open and an edited rate), the panel killed and
started again, a panel that starts after a "SysTray" that found none.

Usage: lxqt_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       lxqt_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (lxqt-panel or tools missing, outside CI).
"""

import sys

from harness import main
from lxqt_desktop import TOOLS as LXQT_TOOLS, LxqtDesktop
from shell_test import ShellTest


class LxqtTest(ShellTest):
    NAME = "lxqt"
    SHELL = ["lxqt-panel"]
    TOOLS = LXQT_TOOLS + ["convert", "tesseract"]
    DESKTOP = LxqtDesktop
    HOST_GOES = "the panel is killed"


if __name__ == "__main__":
    sys.exit(main(LxqtTest))
