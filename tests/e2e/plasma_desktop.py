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

from desktop import wait_for
from layout import TITLE
from shell_desktop import ShellDesktop
from x_desktop import TOOLS as X_TOOLS, XDesktop

# Plasma 6's daemon, or Plasma 5's (Debian 12) where that is what is installed.
KDED = "kded6" if shutil.which("kded6") or not shutil.which("kded5") else "kded5"
TOOLS = X_TOOLS + [KDED, "plasmashell", "xembedsniproxy"]


class PlasmaDesktop(XDesktop, ShellDesktop):
    """The X desktop with kded (KDED) and, unless host is False, plasmashell."""

    CURRENT_DESKTOP = "KDE"
    # plasmashell registers items of its own.
    SHELL_ITEMS = True

    def __init__(self, workdir, host=True):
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
        if host:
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

    def host_menu(self, kovra):
        """A real right click on the program's button in the tray, found by its
        accessible name (the item's title): plasmashell pops up the item's menu."""
        pid = self.processes.running["plasmashell"].pid
        before = self.popup_ids(pid)
        self.right_click_button("plasmashell", TITLE)
        return wait_for(
            "plasmashell's menu of the item", lambda: self.menu_in_popups(pid, before), interval=0.2
        )
