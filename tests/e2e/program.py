# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra as a user meets it: started as the desktop menu starts it, then seen
and driven from outside, through the desktop's own tools.

Kovra: one run of the program on any desktop, and the places of its layout on
the screen. XKovra: on an X desktop, with its windows, menus and tray menu
found on the X server and clicked with the real pointer. WaylandKovra: on sway,
its windows found in sway's tree by title. GnomeWaylandKovra: on GNOME Shell's
Wayland compositor, its windows as the shell reads them.
"""

import os
import shlex
import subprocess

from desktop import Failure, stop_group, wait_for
from layout import CAPTION, ED_ITALIA, LOCALE, MAIN_CLIENT, MAIN_MENU, TABLE_CLIENT
from screen import text_in


class Kovra:
    """One run of the installed program, from the Exec line of its desktop
    entry: the launcher gives it its working directory under HOME's XDG data
    home."""

    def __init__(self, test, desktop, home, **extra_env):
        self.test = test
        self.desktop = desktop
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
        self.scale = 1  # screen pixels per layout pixel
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
        return ""

    # --- what each desktop tells ----------------------------------------------

    def content(self, window):
        """A window's client area (x, y, width, height) on the screen."""
        raise NotImplementedError

    def wait_main(self):
        """The main window, once the desktop shows it."""
        raise NotImplementedError

    # --- places of the layout on the screen -----------------------------------

    def find_main(self):
        """The main window, once shown; the menu bar's height follows from it."""
        self.main = self.wait_main()
        self.menu_height = self.content(self.main)[3] - MAIN_CLIENT[1] * self.scale
        return self.main

    def at(self, window, place, dx=None, dy=None, below_menu=0):
        """Screen point of a layout place of a window: its centre unless offsets are given."""
        x, y, _, _ = self.content(window)
        left, top, width, height = place
        ox = width // 2 if dx is None else dx
        oy = height // 2 if dy is None else dy
        return x + (left + ox) * self.scale, y + below_menu + (top + oy) * self.scale

    def click_main(self, place, dx=None, dy=None):
        self.desktop.click(*self.at(self.main, place, dx, dy, below_menu=self.menu_height))

    def box(self, window, place, below_menu=0, inset=2, pixels=1):
        """A layout place of a window as a box in screenshot pixels, inset layout
        pixels inside its edges; pixels: screenshot pixels per screen unit (an
        output's scale)."""
        x, y = self.at(window, place, 0, 0, below_menu)
        s = self.scale
        return (
            (x + inset * s) * pixels,
            (y + inset * s) * pixels,
            (place[2] - 2 * inset) * s * pixels,
            (place[3] - 2 * inset) * s * pixels,
        )

    def main_box(self, place, inset=2, pixels=1):
        """A layout place of the main window, below the menu bar, as box() gives it."""
        return self.box(self.main, place, self.menu_height, inset, pixels)


class XKovra(Kovra):
    def __init__(self, test, desktop, home, scale=1, **extra_env):
        if scale != 1:
            extra_env["QT_SCALE_FACTOR"] = str(scale)
        super().__init__(test, desktop, home, **extra_env)
        self.scale = scale

    def describe(self):
        return f"windows: {self.windows()}"

    def windows(self, kind=None, title=None):
        return [
            w
            for w in self.desktop.app_windows(self.pid)
            if (kind is None or w["kind"] == kind) and (title is None or w["title"] == title)
        ]

    def wait_window(self, what, kind, title=None, timeout=15):
        def found():
            self.check_running(what)
            windows = self.windows(kind, title)
            return windows[0] if windows else None

        return wait_for(what, found, timeout)

    def wait_gone(self, what, window, timeout=10):
        wait_for(f"{what} to close", lambda: not self.desktop.viewable(window), timeout)

    def dismiss_box(self, box):
        self.desktop.activate(box["id"])
        self.desktop.key("Return")
        self.wait_gone(f"message box {box['id']}", box["id"])

    @staticmethod
    def content(window):
        return window["x"], window["y"], window["w"], window["h"]

    def wait_main(self):
        return self.wait_window("the main window", "main")

    def settle_main(self, what):
        """Waits until the main window is shown and stays in one place (window
        managers animate a window back from its icon), and keeps that place."""
        last = None

        def settled():
            nonlocal last
            self.check_running(what)
            info = self.desktop.info(self.main["id"])
            place = (info["x"], info["y"]) if info and info["viewable"] else None
            same = place is not None and place == last
            last = place
            return same

        wait_for(what, settled, interval=0.1)
        self.main.update(x=last[0], y=last[1])

    def open_menu(self, item, items, next_menu=False):
        """Opens "&Main" by a click on the menu bar, or the next menu with the Right key,
        and clicks an item of the pop-up at its place."""
        x = self.main["x"] + 20 * self.scale
        y = self.main["y"] + self.menu_height // 2
        self.desktop.click(x, y)
        popup = self.wait_window("the menu", "popup")
        if next_menu:
            self.desktop.key("Right")
            wait_for(
                "the next menu", lambda: (p := self.windows("popup")) and p[0]["id"] != popup["id"]
            )
            popup = self.windows("popup")[0]
        self.test.shot(f"menu-{items[item].replace('&', '').lower()}")
        self.click_popup(popup, item, len(items))

    def click_popup(self, popup, item, count):
        x = popup["x"] + popup["w"] // 2
        y = popup["y"] + popup["h"] * (2 * item + 1) // (2 * count)
        self.desktop.click(x, y)
        self.wait_gone("the menu", popup["id"])

    def edit_rate(self, table, text):
        """Types text over the Lira row's rate in the currency table, as the user
        would, and waits until the edit box shows it (read from the screen). Tab
        then takes the text cursor, which reads as a letter, to the next box."""
        self.desktop.click(*self.at(table, ED_ITALIA))
        self.desktop.key("ctrl+a")
        self.desktop.type(text)
        self.desktop.key("Tab")
        inside = (*self.at(table, ED_ITALIA, 2, 2), ED_ITALIA[2] - 4, ED_ITALIA[3] - 4)
        wait_for(
            "the edited rate on the screen",
            lambda: text_in(self.test.scratch_shot(), inside, one_line=True) == text,
        )


class WaylandKovra(Kovra):
    """The program on sway: its windows are views in sway's tree, found by title."""

    def describe(self):
        return "windows: " + str([(w["name"], w["rect"]) for w in self.windows()])

    def windows(self):
        return self.desktop.windows(self.pid)

    def window(self, title):
        found = [w for w in self.windows() if w["name"] == title]
        return found[0] if found else None

    def wait_window(self, what, title, timeout=15):
        """The view titled title, once sway has placed it: a new view moves when
        its decorations are added, so its place must hold for three readings."""
        places = []

        def placed():
            self.check_running(what)
            window = self.window(title)
            places[:] = places[-2:] + [window and (window["rect"], window["window_rect"])]
            return (
                window if len(places) == 3 and places[0] and places.count(places[0]) == 3 else None
            )

        return wait_for(what, placed, timeout, interval=0.1)

    def wait_main(self):
        """The main window, once its first activation set the caption."""
        return self.wait_window("the main window", CAPTION)

    @staticmethod
    def content(window):
        """The client area's place and size in layout coordinates."""
        rect, inner = window["rect"], window["window_rect"]
        return rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"]

    def choose(self, item, next_menu=False):
        """Opens "&Main" with Alt+M (or "?" beside it with Right), which marks the
        first item, and picks item by the arrow keys and Return."""
        self.desktop.key("m", modifiers=("alt",))
        if next_menu:
            self.desktop.key("Right")
        for _ in range(item):
            self.desktop.key("Down")
        self.desktop.key("Return")

    def open_table(self):
        self.choose(MAIN_MENU.index("&Nazioni"))
        return self.wait_window("the currency table", "Nazioni")

    def type_rate(self, table, text):
        """Types text over the Lira row's rate (pointer, then keyboard), and waits
        until the box shows it; Tab takes the text cursor away first."""
        self.desktop.click(*self.at(table, ED_ITALIA))
        self.desktop.key("a", modifiers=("ctrl",))
        self.desktop.type(text)
        self.desktop.key("Tab")
        self.desktop.park_pointer()
        inside = self.box(table, ED_ITALIA)
        wait_for(
            "the typed rate on the screen",
            lambda: text_in(self.test.scratch_shot(), inside, one_line=True) == text,
        )


class GnomeWaylandKovra(WaylandKovra):
    """The program on GNOME Shell's Wayland compositor, which leaves the title
    bar and borders to the program (Qt draws them): a window's frame holds its
    client area at the bottom, centred, and only the client areas of known
    size are placed."""

    CLIENTS = {"Nazioni": TABLE_CLIENT}
    # Meta.WindowType of menus and pop-ups.
    POPUP_TYPES = (6, 9, 10)

    def find_main(self):
        self.main = self.wait_main()
        return self.main

    def content(self, window):
        width, height = self.CLIENTS[window["name"]]
        frame = window["rect"]
        border = (frame["width"] - width) // 2
        return frame["x"] + border, frame["y"] + frame["height"] - border - height, width, height

    def describe(self):
        return "windows: " + str([(w["name"], w["rect"], w["focused"]) for w in self.windows()])

    def popups(self):
        return [w for w in self.windows() if w["type"] in self.POPUP_TYPES]

    def choose(self, item, next_menu=False):
        """As WaylandKovra chooses, but each key once the menu shows: the shell
        keeps a pop-up open only if no key came after the one that opened it."""
        self.desktop.key("m", modifiers=("alt",))
        wait_for("the menu", self.popups)
        if next_menu:
            self.desktop.key("Right")
        for _ in range(item):
            self.desktop.key("Down")
        self.desktop.key("Return")
        wait_for("the menu to close", lambda: not self.popups())
