# SPDX-License-Identifier: GPL-3.0-or-later
"""An X desktop (x_desktop.XDesktop: Xvfb, openbox, a private session bus) whose
notification area is XFCE's panel: xfce4-panel with nothing but its "systray"
plugin, which hosts StatusNotifierItems (it owns the watcher too) and docks
XEmbed icons. Its settings are written beforehand into the desktop's
XDG_CONFIG_HOME, where xfconfd, started by the session bus, reads them: the
panel starts as configured, with no first-run dialog.
"""

import os

from desktop import wait_for
from shell_desktop import ShellDesktop, menu_in
from x_desktop import TOOLS as X_TOOLS, XDesktop

TOOLS = X_TOOLS + ["xfce4-panel"]

# One panel at the bottom, in the middle, as small as its one plugin.
PANEL_XML = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=10;x=0;y=0"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="length" type="double" value="1"/>
      <property name="length-adjust" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""


class XfceDesktop(XDesktop, ShellDesktop):
    """The X desktop with XFCE's panel as its tray, started unless host is False."""

    CURRENT_DESKTOP = "XFCE"

    def __init__(self, workdir, host=True):
        super().__init__(workdir, tray=None)
        channels = os.path.join(self.env["XDG_CONFIG_HOME"], "xfce4/xfconf/xfce-perchannel-xml")
        os.makedirs(channels, exist_ok=True)
        with open(os.path.join(channels, "xfce4-panel.xml"), "w") as f:
            f.write(PANEL_XML)
        if host:
            self.start_tray()

    def start_tray(self, kind=None):
        """Starts the panel (again) and waits until it hosts both kinds of icons."""
        self.processes.spawn("panel", ["xfce4-panel", "--disable-wm-check"], self.env)
        wait_for("the panel's StatusNotifierItem host", self.sni.host_registered, timeout=20)
        wait_for("the panel's XEmbed tray", self.xembed_tray_present, timeout=10)
        self.panel = self.search(["--onlyvisible", "--class", "^Xfce4-panel$"], "the panel")

    def stop_tray(self):
        self.processes.stop("panel")
        self.panel = None

    def kill_tray(self):
        """Ends the panel as a crash does (SIGKILL), with its plugin's process."""
        self.processes.kill("panel")
        self.stop_tray()

    def inside_panel(self, window):
        """Whether window is shown within the panel: an XEmbed icon docked there."""
        info, panel = self.info(window), self.info(self.panel) if self.panel else None
        return bool(
            info
            and panel
            and info["viewable"]
            and panel["x"] <= info["x"] < panel["x"] + panel["w"]
            and panel["y"] <= info["y"] < panel["y"] + panel["h"]
        )

    def host_menu(self, kovra):
        """A real right click on the middle of the panel, which holds only the
        tray, as small as its one item: the panel draws the item's menu above it."""
        panel = self.info(self.panel)
        x, y = panel["x"] + panel["w"] // 2, panel["y"] + panel["h"] // 2
        self.click(x, y, "right")
        box = (max(0, x - 250), max(0, y - 200), 500, 200)
        shot = self.workdir + "/menu-probe.png"
        return wait_for(
            "the panel's menu on the screen", lambda: menu_in(self.screenshot(shot), box)
        )
