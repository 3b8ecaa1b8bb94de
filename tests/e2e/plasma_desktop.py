# SPDX-License-Identifier: GPL-3.0-or-later
"""An X desktop (x_desktop.XDesktop: Xvfb, openbox, a private session bus) whose
notification area is KDE Plasma's: kded6 (kded5 on Plasma 5), which owns the
StatusNotifierWatcher, and plasmashell with its default panel, whose system
tray is the StatusNotifierItem host (org.kde.StatusNotifierHost-PID). xembedsniproxy, as
in a Plasma session on X11, takes the XEmbed tray selection and shows each icon
docked there as an item of its own in plasmashell's tray.

As on a real Plasma session, the watcher outlives the shell: when plasmashell
dies, kded keeps the watcher and keeps saying that a host is registered; only
the host's bus name loses its owner. QtQuick draws in software: Xvfb has no GPU.

The desktop has an accessibility bus, on which plasmashell names the tray's
buttons after their items' titles, with their places on the screen. The menus
it pops up are not there: Qt leaves pop-up windows out of a program's tree.
They are found as plasmashell's pop-up windows on the X server instead.
"""

import os
import shutil
import time

from accessibility import Application
from desktop import wait_for
from x_desktop import TOOLS as X_TOOLS, XDesktop

# Plasma 6's daemon, or Plasma 5's (Debian 12) where that is what is installed.
KDED = "kded6" if shutil.which("kded6") or not shutil.which("kded5") else "kded5"
TOOLS = X_TOOLS + [KDED, "plasmashell", "xembedsniproxy"]


class PlasmaDesktop(XDesktop):
    """The X desktop with kded (KDED) and, unless shell is False, plasmashell."""

    def __init__(self, workdir, shell=True):
        super().__init__(workdir, tray=None)
        home = self.env["HOME"]
        self.env.update(
            XDG_DATA_HOME=os.path.join(home, ".local/share"),
            XDG_CACHE_HOME=os.path.join(home, ".cache"),
            XDG_CURRENT_DESKTOP="KDE",
            KDE_FULL_SESSION="true",
            KDE_SESSION_VERSION=KDED[-1],
            QT_QPA_PLATFORM="xcb",
            QT_QUICK_BACKEND="software",
            QT_XCB_GL_INTEGRATION="none",
        )
        self.processes.spawn(KDED, [KDED], self.env)
        wait_for(
            f"{KDED}'s StatusNotifierWatcher",
            self.sni.watcher_present,
            timeout=30,
        )
        if shell:
            self.start_tray()

    def start_tray(self, kind=None):
        """Starts plasmashell (again) and waits until its tray hosts items."""
        self.processes.spawn("plasmashell", ["plasmashell", "--no-respawn"], self.env)
        # The host owns its name first and registers with the watcher after.
        wait_for(
            "plasmashell's StatusNotifierItem host",
            lambda: self.sni.host_names() and self.sni.host_registered(),
            timeout=60,
        )

    def start_xembed_proxy(self):
        """Starts xembedsniproxy and waits until it owns the XEmbed tray
        selection; its process id, which its items are owned by."""
        proxy = self.processes.spawn("xembedsniproxy", ["xembedsniproxy"], self.env)
        wait_for("xembedsniproxy's XEmbed tray", self.xembed_tray_present, timeout=20)
        return proxy.pid

    def kill_tray(self):
        """Ends plasmashell as a crash does (SIGKILL); kded and its watcher stay."""
        self.processes.kill("plasmashell")
        self.processes.stop("plasmashell")

    def right_click_tray_button(self, name):
        """A real right click on the middle of the tray's button named name (an
        item's title), once the button has kept its place for a moment: the
        panel slides in at start, and the tray moves its buttons aside for a
        new item."""
        shell = Application(self.accessibility, "plasmashell")

        def place():
            found = [
                node.extents
                for tree in shell.windows(showing=True) or []
                for node in tree
                if node.role == "push button"
                and node.name == name
                and node.extents
                and node.extents[2] > 0
            ]
            return found[0] if len(found) == 1 else None

        def steady():
            first = place()
            time.sleep(0.3)
            return first if first is not None and place() == first else None

        x, y, w, h = wait_for(f'the button "{name}" in Plasma\'s tray', steady, timeout=15)
        self.click(x + w // 2, y + h // 2, 3)

    def shell_popups(self):
        """plasmashell's pop-up windows (menus) that show, as app_windows gives them."""
        pid = self.processes.running["plasmashell"].pid
        return [window for window in self.app_windows(pid) if window["kind"] == "popup"]
