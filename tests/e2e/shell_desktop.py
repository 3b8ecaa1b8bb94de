# SPDX-License-Identifier: GPL-3.0-or-later
"""What the shared tray scenarios (shell_test.py) need of a desktop shell.

Every desktop of a real shell implements ShellDesktop: it starts and kills the
host of its notification area, opens the host's own menu of the program's
item with a real right click and reads its entries off the screen or over
AT-SPI, and says whether the program's window is minimised. Its
CURRENT_DESKTOP is the XDG_CURRENT_DESKTOP its session gives every program,
by which Qt loads the desktop's platform theme. Its constructor takes
host=False to start without the host, for a host that comes later.

The desktop also has what every test desktop has (desktop.Desktop): sni, the
tray's view of the session bus, and click(x, y, button) with the buttons
named "left", "right" and "middle".
"""

import abc
import os
import time

from accessibility import Application
from desktop import wait_for
from layout import TRAY_MENU
from screen import words_in


class ShellDesktop(abc.ABC):
    # The XDG_CURRENT_DESKTOP of the desktop's session.
    CURRENT_DESKTOP = None

    def begin_session(self, host):
        """The desktop's session on the X server just started: its
        XDG_CURRENT_DESKTOP, what it needs before its host (prepare_session())
        and, unless host is False, the host; everything started is stopped
        again when any of that fails."""
        try:
            self.env["XDG_CURRENT_DESKTOP"] = self.CURRENT_DESKTOP
            self.prepare_session()
            if host:
                self.start_tray()
        except BaseException:
            self.stop()
            raise

    def prepare_session(self):
        """What the session needs before its host starts: nothing here."""

    def write_settings(self, settings):
        """The desktop's GLib settings, settings (a keyfile's text), in its own
        configuration folder: its programs read them through GLib's keyfile
        backend, with no dconf of the user's."""
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "keyfile"), "w") as f:
            f.write(settings)
        self.env["GSETTINGS_BACKEND"] = "keyfile"

    @abc.abstractmethod
    def start_tray(self):
        """Starts the host (again) and waits until a program would find it."""

    @abc.abstractmethod
    def kill_tray(self):
        """Ends the host as a crash does (SIGKILL), or as near as the desktop
        allows."""

    @abc.abstractmethod
    def host_menu(self, kovra):
        """A real right click on the program's item: the host draws its menu;
        each entry's label and the point at its centre, in menu order."""

    def minimised(self, kovra):
        """Whether the window manager holds the program's main window minimised."""
        return self.wm_state(kovra.main["id"])[0] == "Iconic"

    def restore(self, kovra):
        """Brings the main window back as a task bar does."""
        kovra.screen.activate(kovra.main)

    # --- what the desktops share in finding the host's item and menu ---------

    def right_click_button(self, program, name, timeout=15):
        """A real right click on the middle of the push button named name (an
        item's title) that program shows over AT-SPI, once the button has kept
        its place for a moment: panels slide in at start, and trays move their
        buttons aside for a new item."""
        shell = Application(self.accessibility, program)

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

        x, y, w, h = wait_for(f'the button "{name}" of {program}', steady, timeout=timeout)
        self.click(x + w // 2, y + h // 2, "right")

    def menu_in_popups(self, pid, before=()):
        """The tray menu that process pid shows in a pop-up window not among
        before (window ids), read by OCR in that window alone; None until
        every entry shows."""
        shot = None
        for popup in self.app_windows(pid):
            # GTK also maps a small grab window off the screen.
            if popup["kind"] != "popup" or popup["id"] in before or min(popup["x"], popup["y"]) < 0:
                continue
            shot = shot or self.screenshot(self.workdir + "/menu-probe.png")
            entries = menu_in(shot, (popup["x"], popup["y"], popup["w"], popup["h"]))
            if entries:
                return entries
        return None

    def popup_ids(self, pid):
        return {w["id"] for w in self.app_windows(pid) if w["kind"] == "popup"}


def menu_in(shot, box):
    """The tray menu's entries that box of the screenshot shot shows, label to
    point, in menu order; None unless every entry shows."""
    found = {word: point for word, point in words_in(shot, box) if word in TRAY_MENU}
    if len(found) != len(TRAY_MENU):
        return None
    return dict(sorted(found.items(), key=lambda entry: entry[1][1]))
