# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra as a user meets it: started as the desktop menu starts it, then seen
and driven from outside, through the desktop's own tools.

Kovra drives one run of the program on any desktop. Its controls, and the
items of its menu bar's pop-ups, are found by their accessible names over the
desktop's accessibility bus and clicked where AT-SPI says they are; the
layout's places (layout.Control) are what they are expected at. A window's
objects are read once (one process per reading, accessibility.py) and reused
until the window moves or a name looked for is not in them. What differs
between window systems is a small object: XWindows reads the program's windows
from the X server, with their kinds (main, dialog, popup, icon); SwayWindows
reads them from sway's tree, where only their titles tell them apart. AT-SPI's
places count from the window's own object (Kovra.on_screen), so the window's
place on either turns them into the screen's. GnomeWaylandWindows reads them
from GNOME Shell's Wayland compositor (gnome_wayland_desktop.GnomeWaylandDesktop).
"""

import os
import shlex
import subprocess

from accessibility import Application, find
from desktop import Failure, stop_group, wait_for
from gnome_wayland_desktop import GnomeWaylandDesktop
from layout import (
    APPLICATION,
    CAPTION,
    ED_ITALIA,
    LOCALE,
    MAIN_CLIENT,
    MAIN_MENU,
    MENU_BAR,
    Control,
)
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

    @staticmethod
    def describe(windows):
        return str([(w["name"], w["rect"]) for w in windows])


class GnomeWaylandWindows(SwayWindows):
    """The program's windows on GNOME Shell's Wayland compositor, as the shell
    reads them: known by their titles (a window hidden and shown again is a new
    one to the shell), and menus by their window types. The shell leaves the
    title bar and borders to the program (Qt draws them), so a window's frame
    holds its client area at the bottom, centred, of the size that only the
    program knows: its window's accessible object's, read once per frame."""

    # Meta.WindowType of menus and pop-ups.
    POPUP_TYPES = (6, 9, 10)

    def __init__(self, desktop):
        super().__init__(desktop)
        self.application = Application(desktop.accessibility, APPLICATION)
        self.clients = {}  # (title, frame) -> the client area's width and height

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
        frame = window["rect"]
        key = (window["name"], tuple(frame.values()))
        if key not in self.clients:
            tree = self.application.window(window["name"], showing=True, places=True)
            self.clients[key] = tree.extents[2:]
        width, height = self.clients[key]
        border = (frame["width"] - width) // 2
        return frame["x"] + border, frame["y"] + frame["height"] - border - height, width, height

    def activate(self, window):
        self.desktop.activate(window["pid"], window["name"])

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
        self.application = Application(desktop.accessibility, APPLICATION)
        self.readings = {}  # window id -> (its place, its objects) when last read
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

    def objects(self, window, again=False):
        """The tree of what shows of a window's accessible objects: one reading,
        kept while the window stays in its place, read again if again."""
        place = self.screen.place(window)
        kept = self.readings.get(window["id"])
        if again or kept is None or kept[0] != place:
            tree = self.application.window(self.screen.title(window), showing=True, places=True)
            self.readings[window["id"]] = kept = (place, tree)
        return kept[1]

    def node(self, window, control):
        """The showing object of a control of a window, with its extents; read
        again while it is not in the last reading (the window changed)."""

        def showing(tree):
            found = [
                node
                for node in find(tree, control.role, control.name)
                if "showing" in node.states and node.extents and node.extents[2] > 0
            ]
            if len(found) > 1:
                raise Failure(f"{len(found)} showing {control.role}s named {control.name!r}")
            return found[0] if found else None

        return showing(self.objects(window)) or wait_for(
            f"the {control.role} {control.name!r}",
            lambda: showing(self.objects(window, again=True)),
            timeout=10,
        )

    def text(self, window, control):
        """What a control of a window shows, as a screen reader reads it: the
        text of its Text interface where it has one (an edit box, a spinner, a
        display), else its name (a label, a button). Read anew each time."""
        tree = self.application.window(self.screen.title(window), showing=True)
        found = [
            node for node in find(tree, control.role, control.name) if "showing" in node.states
        ]
        if len(found) != 1:
            raise Failure(f"{len(found)} showing {control.role}s named {control.name!r}, not one")
        return found[0].text if found[0].text is not None else found[0].name

    def on_screen(self, window, extents, tree=None):
        """The screen's box of extents that AT-SPI gives for an object of the
        window. They count from the window's own object (the root of tree, by
        default the window's objects), which covers its client area: from the
        screen's corner on X, from the window's on Wayland (a client knows no
        other), and in Qt's unscaled pixels where QT_SCALE_FACTOR scales the
        window."""
        left, top, width, _ = self.content(window)
        fx, fy, fwidth, _ = (tree or self.objects(window)).extents
        f = width / fwidth
        x, y, w, h = extents
        return left + round((x - fx) * f), top + round((y - fy) * f), round(w * f), round(h * f)

    def at(self, window, control, dx=None, dy=None, below_menu=0):
        """Screen point of a control of a window, found by name: its centre
        unless offsets (in layout pixels from its top left corner) are given. It
        must lie where the layout puts it, below_menu screen pixels under the
        top of the window's client area."""
        owner = control.within or control
        x, y, width, height = self.on_screen(window, self.node(window, owner).extents)
        s = self.scale
        if owner.place is not None:
            left, top, _, _ = owner.place
            cx, cy, _, _ = self.content(window)
            expected = (cx + left * s, cy + below_menu + top * s)
            if max(abs(x - expected[0]), abs(y - expected[1])) > s:
                raise Failure(
                    f"the {owner.role} {owner.name!r} is at {(x, y)}, "
                    f"not where the layout puts it, {expected}"
                )
        if control.within is not None:
            # The part's place inside its control, as the layout places both.
            x += (control.place[0] - owner.place[0]) * s
            y += (control.place[1] - owner.place[1]) * s
            width, height = control.place[2] * s, control.place[3] * s
        ox = width // 2 if dx is None else dx * s
        oy = height // 2 if dy is None else dy * s
        return x + ox, y + oy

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
        """Picks items[item] in "&Main", or in the menu after it (next_menu, by
        the Right key): clicks "&Main" on the menu bar and the item in its
        pop-up, both found by name, and waits until the pop-up closes."""
        shown = self.windows(**self.screen.MAIN)
        if not shown:
            raise Failure("no main window shows its menu bar")
        self.main = shown[0]  # on sway a window back from the tray is a new view
        self.desktop.click(*self.at(self.main, menu_item(MENU_BAR[0])))
        if next_menu:
            self.desktop.key("Right")
        point = self.at(self.main, menu_item(items[item]))
        self.test.shot(f"menu-{items[item].replace('&', '').lower()}")
        self.desktop.click(*point)
        wait_for("the menu to close", self.menu_closed)

    def popup_entries(self, popup):
        """The entries of the program's one pop-up menu that is a window of its
        own (the tray's menu on Wayland), shown as the window popup: each
        item's name and the screen point at its centre, read over AT-SPI, where
        the menu's object bears no name. Empty while no such menu, or more than
        one, shows. (Qt lists no menu that pops up over a window of the program
        among the program's windows.)"""
        menus = [
            tree
            for tree in self.application.windows(showing=True, places=True) or []
            if tree.role == "popup menu"
        ]
        if len(menus) != 1:
            return {}
        entries = {}
        for node in find(menus[0], "menu item"):
            if "showing" in node.states and node.extents:
                x, y, w, h = self.on_screen(popup, node.extents, menus[0])
                entries[node.name] = (x + w // 2, y + h // 2)
        return entries

    def menu_closed(self):
        """Whether no pop-up menu of the program shows (or the program is gone).
        The main window's objects are kept as this reading found them: those
        read while the pop-up showed are no longer true."""
        trees = self.application.windows(showing=True, places=True) or []
        if any(node.role == "popup menu" for tree in trees for node in tree):
            return False
        title = self.screen.title(self.main)
        found = [tree for tree in trees if tree.name == title]
        if found:
            self.readings[self.main["id"]] = (self.screen.place(self.main), found[0])
        else:
            self.readings.pop(self.main["id"], None)
        return True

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
        would (pointer, then keyboard), and waits until the edit box holds it."""
        self.desktop.click(*self.at(table, ED_ITALIA))
        self.desktop.key("ctrl+a")
        self.desktop.type(text)
        wait_for("the edited rate in its box", lambda: self.text(table, ED_ITALIA) == text)


def menu_item(caption):
    """An item of a menu, named by its caption without the mnemonic's "&"."""
    return Control("menu item", caption.replace("&", ""), None)
