# SPDX-License-Identifier: GPL-3.0-or-later
"""An X desktop (x_desktop.XDesktop: Xvfb, openbox, a private session bus) whose
notification area is MATE's: mate-panel with nothing but its notification
area applet, which hosts StatusNotifierItems and docks XEmbed icons. Its
layout is written beforehand into GLib's keyfile settings in the desktop's
home: one panel in the top middle, as small as its one applet, so that the
program's item is at its middle. The applet runs in a process of its own,
started by the panel over the session bus.
"""


from desktop import wait_for
from shell_desktop import ShellDesktop, menu_in
from x_desktop import TOOLS as X_TOOLS, XDesktop

TOOLS = X_TOOLS + ["mate-panel"]

SETTINGS = """\
[org/mate/panel/general]
toplevel-id-list=['top']
object-id-list=['tray']
[org/mate/panel/toplevels/top]
expand=false
x-centered=true
size=32
[org/mate/panel/objects/tray]
object-type='applet'
applet-iid='NotificationAreaAppletFactory::NotificationArea'
toplevel-id='top'
position=0
locked=true
"""


class MateDesktop(XDesktop, ShellDesktop):
    """The X desktop with mate-panel as its tray, started unless host is False."""

    CURRENT_DESKTOP = "MATE"

    def __init__(self, workdir, host=True):
        super().__init__(workdir, tray=None)
        self.begin_session(host)

    def prepare_session(self):
        self.write_settings(SETTINGS)

    def start_tray(self):
        """Starts the panel (again) and waits until its applet hosts items."""
        self.processes.spawn("panel", ["mate-panel"], self.env)
        wait_for("the applet's StatusNotifierItem host", self.sni.host_registered, timeout=30)
        self.panel = self.search(["--onlyvisible", "--class", "^Mate-panel$"], "the panel")

    def kill_tray(self):
        """Ends the panel and its applet as a crash of the panel does (SIGKILL)."""
        self.processes.kill("panel")
        self.processes.stop("panel")
        self.panel = None

    def host_menu(self, kovra):
        """A real right click on the middle of the panel: the applet draws the
        item's menu beside it."""
        panel = self.info(self.panel)
        x, y = panel["x"] + panel["w"] // 2, panel["y"] + panel["h"] // 2
        self.click(x, y, "right")
        box = (max(0, x - 250), max(0, y - 200), 500, 200)
        shot = self.workdir + "/menu-probe.png"
        return wait_for("the applet's menu", lambda: menu_in(self.screenshot(shot), box))
