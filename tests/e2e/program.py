# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra as a user meets it: started as the desktop menu starts it, then seen
and driven from outside, through the desktop's own tools.

Kovra drives one run of the program on any desktop. Its controls are found by
their accessible names where the desktop has an accessibility bus, at the
places of the layout (layout.Control) elsewhere. What differs between window
systems is a small object: XWindows reads the program's windows from the X
server, with their kinds (main, dialog, popup, icon), and opens its menus with
the pointer; SwayWindows reads them from sway's tree, where only their titles
tell them apart, and opens the menus with the keyboard (Alt+M): a menu bar's
pop-ups are not in sway's tree, so there is no place of theirs to click.

GnomeWaylandWindows reads them from GNOME Shell's Wayland compositor
(gnome_wayland_desktop.GnomeWaylandDesktop), where menus are windows of their
own type, and opens the menus as on sway.
"""

import os
import shlex
import subprocess

from accessibility import Application, find_one
from desktop import Failure, stop_group, wait_for
from gnome_wayland_desktop import GnomeWaylandDesktop
from layout import APPLICATION, CAPTION, ED_ITALIA, LOCALE, MAIN_CLIENT, MAIN_MENU, TABLE_CLIENT
from screen import text_in
from sway_desktop import SwayDesktop


class XWindows:
    """The program's windows on an X desktop (x_desktop.XDesktop)."""

    MAIN = {"kind": "main"}
    # Readings of the same place that make a window placed: the window manager
    # places a window before it maps it.
    READINGS = 1

    def __init__(self, desktop):
        self.desktop = desktop

    def windows(self, pid, kind=None, title=None):
        return [
            w
            for w in self.desktop.app_windows(pid)
            if (kind is None or w["kind"] == kind) and (title is None or w["title"] == title)
        ]

    def current(self, window):
        """The window as it is now, None while it is not shown."""
        info = self.desktop.info(window["id"])
        return dict(window, x=info["x"], y=info["y"]) if info and info["viewable"] else None

    @staticmethod
    def content(window):
        return window["x"], window["y"], window["w"], window["h"]

    place = content

    def title(self, window):
        return self.desktop.title(window["id"])

    def activate(self, window):
        self.desktop.activate(window["id"])

    def park_pointer(self):
        """Nothing: screenshots of the X server show no pointer."""

    def open_menu(self, kovra, item, items, next_menu):
        """Opens "&Main" by a click on the menu bar, or the next menu with the
        Right key, and clicks an item of the pop-up at its place."""
        x = kovra.main["x"] + 20 * kovra.scale
        y = kovra.main["y"] + kovra.menu_height // 2
        self.desktop.click(x, y)
        popup = kovra.wait_window("the menu", "popup")
        if next_menu:
            self.desktop.key("Right")
            wait_for(
                "the next menu",
                lambda: (p := kovra.windows("popup")) and p[0]["id"] != popup["id"],
            )
            popup = kovra.windows("popup")[0]
        kovra.test.shot(f"menu-{items[item].replace('&', '').lower()}")
        kovra.click_popup(popup, item, len(items))

    @staticmethod
    def describe(windows):
        return str(windows)


class SwayWindows:
    """The program's windows on sway (sway_desktop.SwayDesktop): views in its
    tree, known by their titles."""

    MAIN = {"title": CAPTION}
    # A new view moves when its decorations are added: its place must hold for
    # three readings.
    READINGS = 3

    def __init__(self, desktop):
        self.desktop = desktop

    def windows(self, pid, kind=None, title=None):
        if kind is not None:
            raise Failure(f"sway's tree tells no window kinds (asked for {kind!r})")
        return [w for w in self.desktop.windows(pid) if title is None or w["name"] == title]

    def current(self, window):
        found = [w for w in self.desktop.windows() if w["id"] == window["id"]]
        return found[0] if found else None

    @staticmethod
    def content(window):
        """The client area's place and size in layout coordinates."""
        rect, inner = window["rect"], window["window_rect"]
        return rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"]

    @staticmethod
    def place(window):
        return window["rect"], window["window_rect"]

    def title(self, window):
        return (self.current(window) or {}).get("name")

    def activate(self, window):
        self.desktop.swaymsg(f"[con_id={window['id']}]", "focus")

    def park_pointer(self):
        self.desktop.park_pointer()

    def open_menu(self, kovra, item, items, next_menu):
        """Opens "&Main" with Alt+M (or "?" beside it with Right), which marks
        the first item, and picks item by the arrow keys and Return; as a user,
        once the main window shows that it has the keyboard focus (keys typed
        before go to the window that had it, or nowhere)."""
        wait_for(
            "the main window to have the keyboard focus",
            lambda: any(w["focused"] for w in self.windows(kovra.pid, title=CAPTION)),
            timeout=5,
        )
        self.desktop.key("alt+m")
        self.wait_menu(kovra, shown=True)
        if next_menu:
            self.desktop.key("Right")
        for _ in range(item):
            self.desktop.key("Down")
        self.desktop.key("Return")
        self.wait_menu(kovra, shown=False)

    def wait_menu(self, kovra, shown):
        """Nothing: a menu bar's pop-ups are not in sway's tree."""

    @staticmethod
    def describe(windows):
        return str([(w["name"], w["rect"]) for w in windows])


class GnomeWaylandWindows(SwayWindows):
    """The program's windows on GNOME Shell's Wayland compositor, as the shell
    reads them: known by their titles (a window hidden and shown again is a new
    one to the shell), and menus by their window types. The shell leaves the
    title bar and borders to the program (Qt draws them), so a window's frame
    holds its client area at the bottom, centred; only client areas of the
    layout's sizes are placed. The main window's is the part below the menu
    bar, which has no size in the layout (the menu bar's height is then 0)."""

    CLIENTS = {CAPTION: MAIN_CLIENT, "Nazioni": TABLE_CLIENT}
    # Meta.WindowType of menus and pop-ups.
    POPUP_TYPES = (6, 9, 10)

    def windows(self, pid, kind=None, title=None):
        if kind not in (None, "popup"):
            raise Failure(f"the shell tells menus from other windows only (asked for {kind!r})")
        return [
            w
            for w in self.desktop.windows(pid)
            if (kind is None or w["type"] in self.POPUP_TYPES)
            and (title is None or w["name"] == title)
        ]

    def current(self, window):
        found = self.windows(window["pid"], title=window["name"])
        return found[0] if found and not found[0]["minimized"] else None

    def content(self, window):
        width, height = self.CLIENTS[window["name"]]
        frame = window["rect"]
        border = (frame["width"] - width) // 2
        return frame["x"] + border, frame["y"] + frame["height"] - border - height, width, height

    def activate(self, window):
        self.desktop.activate(window["pid"], window["name"])

    def wait_menu(self, kovra, shown):
        """Waits until the menu shows (or has closed): the shell keeps a pop-up
        open only if no key came after the one that opened it."""
        what = "the menu" if shown else "the menu to close"
        wait_for(what, lambda: bool(kovra.windows("popup")) == shown)

    @staticmethod
    def describe(windows):
        return str([(w["name"], w["rect"], w["focused"]) for w in windows])


def window_system(desktop):
    """The object that reads and drives the program's windows on desktop."""
    if isinstance(desktop, SwayDesktop):
        return SwayWindows(desktop)
    if isinstance(desktop, GnomeWaylandDesktop):
        return GnomeWaylandWindows(desktop)
    return XWindows(desktop)


class Kovra:
    """One run of the installed program, from the Exec line of its desktop
    entry: the launcher gives it its working directory under HOME's XDG data
    home. scale: screen pixels per layout pixel (QT_SCALE_FACTOR on X)."""

    def __init__(self, test, desktop, home, scale=1, **extra_env):
        self.test = test
        self.desktop = desktop
        self.screen = window_system(desktop)
        if scale != 1:
            extra_env["QT_SCALE_FACTOR"] = str(scale)
        self.scale = scale
        self.workdir = home / ".local/share/kovra"
        runtime = home / "runtime"
        runtime.mkdir(mode=0o700, parents=True, exist_ok=True)
        env = desktop.app_env(
            {
                "PATH": f"{test.prefix / 'bin'}:{os.environ.get('PATH', '/usr/bin:/bin')}",
                "HOME": str(home),
                "LANG": LOCALE,
                "LC_ALL": LOCALE,
                "XDG_RUNTIME_DIR": str(runtime),
            }
        )
        env.update(extra_env)
        self.env = env
        self.log_path = test.logs / f"kovra-run{len(test.runs) + 1}.log"
        self.log_file = open(self.log_path, "w")
        command = test.desktop_command
        test.log(
            f"start: {shlex.join(command)} (HOME={home}"
            + "".join(f", {k}={v}" for k, v in extra_env.items())
            + ")"
        )
        self.process = subprocess.Popen(
            command,
            env=env,
            stdin=subprocess.DEVNULL,
            stdout=self.log_file,
            stderr=subprocess.STDOUT,
            start_new_session=True,
            cwd=str(home),
        )
        self.pid = self.process.pid  # the launcher execs the program
        self.main = None
        self.menu_height = None
        test.runs.append(self)

    def close(self):
        stop_group(self.process)
        self.log_file.close()

    def ended(self):
        return self.process.poll() is not None

    def check_running(self, what):
        if self.ended():
            raise Failure(
                f"the program ended (status {self.process.returncode}) " f"while waiting for {what}"
            )

    def wait_exit(self, timeout=10):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout} s")

    def describe(self):
        """What the program shows, for the report of a failure."""
        return "windows: " + self.screen.describe(self.windows())

    # --- its windows ----------------------------------------------------------

    def windows(self, kind=None, title=None):
        """The program's shown windows, of that kind and title where given
        (sway's tree tells no kinds)."""
        return self.screen.windows(self.pid, kind, title)

    def window(self, title):
        """The shown window titled title, or None."""
        found = self.windows(title=title)
        return found[0] if found else None

    def wait_window(self, what, kind=None, title=None, timeout=15):
        """The window of that kind and title, once the desktop has placed it."""
        readings = []

        def placed():
            self.check_running(what)
            found = self.windows(kind, title)
            window = found[0] if found else None
            readings[:] = (readings + [window and self.screen.place(window)])[
                -self.screen.READINGS :
            ]
            complete = len(readings) == self.screen.READINGS and readings[0]
            return window if complete and readings.count(readings[0]) == len(readings) else None

        return wait_for(what, placed, timeout, interval=0.1)

    def wait_gone(self, what, window, timeout=10):
        wait_for(f"{what} to close", lambda: self.screen.current(window) is None, timeout)

    def content(self, window):
        """A window's client area (x, y, width, height) on the screen."""
        return self.screen.content(window)

    def find_main(self):
        """The main window, once shown; the menu bar's height follows from it."""
        self.main = self.wait_window("the main window", **self.screen.MAIN)
        self.menu_height = self.content(self.main)[3] - MAIN_CLIENT[1] * self.scale
        return self.main

    def wait_activated(self):
        """Waits until the first activation has set the main window's caption."""
        wait_for(
            "the caption of the first activation",
            lambda: self.screen.title(self.main) == CAPTION,
        )

    def settle_main(self, what):
        """Waits until the main window is shown and stays in one place (window
        managers animate a window back from its icon), and keeps that place."""
        last = None

        def settled():
            nonlocal last
            self.check_running(what)
            current = self.screen.current(self.main)
            place = current and self.screen.place(current)
            same = place is not None and place == last
            last = place
            if same:
                self.main = current
            return same

        wait_for(what, settled, interval=0.1)

    # --- its controls ---------------------------------------------------------

    def accessible(self, window, control):
        """The control's object in the window's accessibility tree, where the
        desktop has an accessibility bus and the control a name; else None."""
        address = getattr(self.desktop, "accessibility", None)
        if address is None or control.name is None:
            return None
        tree = Application(address, APPLICATION).window(window["title"])
        return find_one(tree, control.role, control.name)

    def at(self, window, control, dx=None, dy=None, below_menu=0):
        """Screen point of a control of a window: its centre unless offsets (in
        layout pixels from its top left corner) are given. Found by name where
        the desktop reads controls over AT-SPI, else at its layout place,
        below_menu screen pixels under the top of the window's client area."""
        node = self.accessible(window, control)
        if node is not None:
            x, y, width, height = node.extents
            left = top = 0
            scale = 1  # the object's extents are in screen pixels
        else:
            x, y, _, _ = self.content(window)
            y += below_menu
            left, top, width, height = control.place
            scale = self.scale
        ox = width // 2 if dx is None else dx * scale
        oy = height // 2 if dy is None else dy * scale
        return x + left * scale + ox, y + top * scale + oy

    def click_main(self, control, dx=None, dy=None):
        self.desktop.click(*self.at(self.main, control, dx, dy, below_menu=self.menu_height))

    def box(self, window, control, below_menu=0, inset=2, pixels=1):
        """Where the layout puts a control of a window, as a box in screenshot
        pixels, inset layout pixels inside its edges; pixels: screenshot pixels
        per screen unit (an output's scale). The layout's place, not the one
        found by name: screenshot checks compare the screen with the layout."""
        x, y, _, _ = self.content(window)
        left, top, width, height = control.place
        s = self.scale
        return (
            (x + (left + inset) * s) * pixels,
            (y + below_menu + (top + inset) * s) * pixels,
            (width - 2 * inset) * s * pixels,
            (height - 2 * inset) * s * pixels,
        )

    def main_box(self, control, inset=2, pixels=1):
        """Where the layout puts a control of the main window, below the menu
        bar, as box() gives it."""
        return self.box(self.main, control, self.menu_height, inset, pixels)

    # --- what the user does ---------------------------------------------------

    def open_menu(self, item, items, next_menu=False):
        """Picks items[item] in "&Main", or in the menu after it (next_menu)."""
        self.screen.open_menu(self, item, items, next_menu)

    def click_popup(self, popup, item, count):
        """Clicks the item-th of count entries of a pop-up menu, and waits until
        the menu closes."""
        x, y, width, height = self.content(popup)
        self.desktop.click(x + width // 2, y + height * (2 * item + 1) // (2 * count))
        self.wait_gone("the menu", popup)

    def dismiss_box(self, box):
        self.screen.activate(box)
        self.desktop.key("Return")
        self.wait_gone(f"message box {box['id']}", box)

    def open_table(self):
        self.open_menu(MAIN_MENU.index("&Nazioni"), MAIN_MENU)
        return self.wait_window("the currency table", title="Nazioni")

    def edit_rate(self, table, text):
        """Types text over the Lira row's rate in the currency table, as the user
        would (pointer, then keyboard), and waits until the edit box shows it
        (read from the screen). Tab then takes the text cursor, which reads as a
        letter, to the next box."""
        self.desktop.click(*self.at(table, ED_ITALIA))
        self.desktop.key("ctrl+a")
        self.desktop.type(text)
        self.desktop.key("Tab")
        self.screen.park_pointer()
        inside = self.box(table, ED_ITALIA)
        wait_for(
            "the edited rate on the screen",
            lambda: text_in(self.test.scratch_shot(), inside, one_line=True) == text,
        )
