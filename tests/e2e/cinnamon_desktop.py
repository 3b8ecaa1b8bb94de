# SPDX-License-Identifier: GPL-3.0-or-later
"""An X desktop (x_desktop.XDesktop: Xvfb, a private session bus) with
Cinnamon as its shell: cinnamon, which is the window manager and compositor
(replacing openbox) and draws its panel, with nothing but the xapp-status
applet in the middle of its bottom panel, and xapp-sn-watcher, the
StatusNotifierWatcher that hands items on to that applet as XApp status
icons. As in a Cinnamon session, the watcher outlives the shell: when
cinnamon dies, it stays and says no host is registered.

Cinnamon draws with OpenGL: in software here (LIBGL_ALWAYS_SOFTWARE), as
Xvfb has no GPU. Its settings come from GLib's keyfile backend in the
desktop's home, written before it starts: no window effects. Without the
shell (host=False) openbox manages the windows until cinnamon replaces it.
"""

import re

from desktop import Failure, wait_for
from shell_desktop import ShellDesktop, menu_in
from x_desktop import TOOLS as X_TOOLS, XDesktop

# The watcher's D-Bus service, which names its program: Debian 12 and 13 keep
# it in different folders.
WATCHER_SERVICE = "/usr/share/dbus-1/services/org.x.StatusNotifierWatcher.service"


def watcher_program():
    """xapp-sn-watcher's program, or the service file that should name it."""
    try:
        with open(WATCHER_SERVICE) as service:
            found = re.search(r"^Exec=(\S+)", service.read(), re.M)
    except FileNotFoundError:
        return WATCHER_SERVICE
    return found.group(1) if found else WATCHER_SERVICE


WATCHER = watcher_program()
TOOLS = X_TOOLS + ["cinnamon", WATCHER]
PANEL_HEIGHT = 32
# Right clicks on the item before its menu must show.
MENU_CLICKS = 3
# What cinnamon logs once it has started its panels and applets.
STARTED = "to start"

SETTINGS = f"""\
[org/cinnamon]
panels-enabled=['1:0:bottom']
panels-height=['1:{PANEL_HEIGHT}']
enabled-applets=['panel1:center:0:xapp-status@cinnamon.org:1']
next-applet-id=2
desktop-effects=false
desktop-effects-on-menus=false
desktop-effects-on-dialogs=false
[org/cinnamon/desktop/interface]
toolkit-accessibility=true
"""


class CinnamonDesktop(XDesktop, ShellDesktop):
    """The X desktop with xapp-sn-watcher and, unless host is False, cinnamon."""

    CURRENT_DESKTOP = "X-Cinnamon"
    # Cinnamon's compositor drops a press that comes soon after the motion.
    REST_BEFORE_PRESS = 0.5

    def __init__(self, workdir, host=True):
        super().__init__(workdir, tray=None)
        self.begin_session(host)

    def prepare_session(self):
        self.write_settings(SETTINGS)
        self.env.update(
            # Cinnamon 6 asks the login manager otherwise, and stops without a
            # session there.
            XDG_SESSION_TYPE="x11",
            LIBGL_ALWAYS_SOFTWARE="1",
        )
        # Started as a session starts it: it follows the applet's coming and going.
        self.processes.spawn("sn-watcher", [WATCHER], self.env)

    def start_tray(self):
        """Starts cinnamon (again), in place of the window manager there is,
        and waits until its applet makes the watcher say a host is registered."""
        starts = self.processes.log("cinnamon").count(STARTED)
        self.processes.spawn("cinnamon", ["cinnamon", "--replace", "--sm-disable"], self.env)
        wait_for(
            "Cinnamon's start",
            lambda: self.processes.log("cinnamon").count(STARTED) > starts,
            timeout=60,
        )
        wait_for("Cinnamon's xapp-status applet", self.sni.host_registered, timeout=30)

    def restore(self, kovra):
        """Brings the main window back as a task bar does, and clicks its title
        bar, as a user does: after cinnamon has replaced the window manager, the
        first click into a window it took over only focuses it."""
        super().restore(kovra)
        main = kovra.main
        top = main["y"] - self.frame_extents(main["id"])[2] // 2
        self.click(main["x"] + main["w"] // 2, top)

    def kill_tray(self):
        """Ends cinnamon as a crash does (SIGKILL); xapp-sn-watcher stays."""
        self.processes.kill("cinnamon")
        self.processes.stop("cinnamon")

    def host_menu(self, kovra):
        """A real right click on the middle of the bottom panel, where the one
        applet shows the item: the item's menu pops up beside it. The applet
        takes no clicks for a moment after it has shown a new item; a user
        who sees no menu clicks again."""
        x, y = self.size[0] // 2, self.size[1] - PANEL_HEIGHT // 2
        box = (max(0, x - 250), max(0, y - 300), 500, 300)
        shot = self.workdir + "/menu-probe.png"
        for attempt in range(MENU_CLICKS):
            self.click(x, y, "right")
            try:
                return wait_for(
                    "the item's menu", lambda: menu_in(self.screenshot(shot), box), timeout=4
                )
            except Failure:
                if attempt == MENU_CLICKS - 1:
                    raise
