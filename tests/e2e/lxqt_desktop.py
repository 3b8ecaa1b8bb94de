# SPDX-License-Identifier: GPL-3.0-or-later
"""An X desktop (x_desktop.XDesktop: Xvfb, openbox, a private session bus) whose
notification area is LXQt's panel: lxqt-panel with nothing but its Status
Notifier plugin, which is the StatusNotifierWatcher and the host at once, so
both go and come back with the panel. Its settings are written beforehand
into the desktop's XDG_CONFIG_HOME: one panel in the bottom middle, one icon
wide, so that the program's item is at its middle.

The panel draws an item's menu itself on a right click, as a Qt pop-up of its
own (lxqt-panel's window of type popup).
"""

import os

from desktop import wait_for
from shell_desktop import ShellDesktop
from x_desktop import TOOLS as X_TOOLS, XDesktop

TOOLS = X_TOOLS + ["lxqt-panel"]

PANEL_CONF = """\
[General]
__userfile__=true
panels=panel1

[panel1]
plugins=statusnotifier
position=Bottom
alignment=0
panelSize=32
iconSize=22
lineCount=1
width=32
width-percent=false
desktop=0

[statusnotifier]
alignment=Left
type=statusnotifier
"""


class LxqtDesktop(XDesktop, ShellDesktop):
    """The X desktop with lxqt-panel as its tray, started unless host is False."""

    CURRENT_DESKTOP = "LXQt"

    def __init__(self, workdir, host=True):
        super().__init__(workdir, tray=None)
        self.begin_session(host)

    def prepare_session(self):
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "lxqt")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "panel.conf"), "w") as f:
            f.write(PANEL_CONF)

    def start_tray(self, kind=None):
        """Starts the panel (again) and waits until its watcher has its host."""
        self.processes.spawn("panel", ["lxqt-panel"], self.env)
        wait_for("the panel's StatusNotifierItem host", self.sni.host_registered, timeout=20)
        self.panel = self.search(["--onlyvisible", "--class", "^lxqt-panel$"], "the panel")

    def kill_tray(self):
        """Ends the panel as a crash does (SIGKILL): its watcher goes with it."""
        self.processes.kill("panel")
        self.processes.stop("panel")
        self.panel = None

    def host_menu(self, kovra):
        pid = self.processes.running["panel"].pid
        before = self.popup_ids(pid)
        panel = self.info(self.panel)
        self.click(panel["x"] + panel["w"] // 2, panel["y"] + panel["h"] // 2, "right")
        return wait_for("the panel's menu", lambda: self.menu_in_popups(pid, before))
