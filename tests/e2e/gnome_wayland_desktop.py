# SPDX-License-Identifier: GPL-3.0-or-later
"""GNOME Shell as a headless Wayland compositor (gnome-shell --headless
--wayland --virtual-monitor), with Debian's AppIndicator extension, for
end-to-end tests.

Everything of the shell itself (buses, settings, overview, the extension's
watcher, AT-SPI) is gnome_desktop.GnomeShell's; the items are read by
sni.SniBus (self.sni), as on every desktop. Here: no X server at all (no
Xwayland either), input through org.gnome.Mutter.RemoteDesktop as remote
desktop programs give it (a virtual keyboard and pointer), the windows read
from the shell with Eval and the screen with its screenshot service, which the
test's own extension (unsafe-mode@kovra-e2e) opens to the test's bus. The remote desktop session
starts before any program does: a keyboard that appears later loses the first
key it sends to a program already running.
"""

import json
import os
import shutil
import time

from desktop import Desktop, Failure, wait_for
from gnome_desktop import SHELL, SHELL_OBJECT, GnomeShell
from layout import CAPTION

TOOLS = [SHELL, "dbus-daemon"]
HERE = os.path.dirname(os.path.abspath(__file__))
REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
# Linux input event codes of the pointer's buttons.
BUTTON_CODES = {"left": 0x110, "middle": 0x112, "right": 0x111}
# Seconds between the presses and releases of keys.
KEY_PAUSE = 0.03
# X keysyms of the named keys and modifiers the tests press (as xdotool names
# them); a single character is its own.
KEYSYMS = {
    "Escape": 0xFF1B,
    "Return": 0xFF0D,
    "Tab": 0xFF09,
    "Down": 0xFF54,
    "Right": 0xFF53,
    "ctrl": 0xFFE3,
    "alt": 0xFFE9,
}
# The shell's windows of one process, named as in sway's tree: the shell's id
# (a window hidden and shown again has a new one), frame and buffer rectangles,
# focus, type (Meta.WindowType), whether minimised.
WINDOWS_OF = """
global.get_window_actors().map(a => a.meta_window).filter(w => w.get_pid() === %d).map(w => {
    const f = w.get_frame_rect(), b = w.get_buffer_rect();
    return {id: w.get_id(), name: w.get_title(), pid: w.get_pid(), focused: w.has_focus(),
            type: w.get_window_type(), minimized: w.minimized,
            rect: {x: f.x, y: f.y, width: f.width, height: f.height},
            window_rect: {x: b.x - f.x, y: b.y - f.y, width: b.width, height: b.height}};
})"""
# The shell's screenshot service, open to any caller in unsafe mode.
SCREENSHOT = ("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot")
ACTIVATE = """
global.get_window_actors().map(a => a.meta_window)
    .filter(w => w.get_pid() === %d && w.get_title() === %s)
    .forEach(w => w.activate(global.get_current_time()))"""


class GnomeWaylandDesktop(GnomeShell, Desktop):
    SHELL_ARGS = ["--headless", "--wayland", "--no-x11", "--wayland-display=wayland-kovra"]
    HELPER_EXTENSIONS = [os.path.join(HERE, "unsafe-mode@kovra-e2e")]

    def __init__(self, workdir, size=(1280, 800), host=True):
        super().__init__(workdir)
        self.size = size
        self.extension = host
        self.shell_started = None
        self.runtime = None
        self.accessibility = None  # the accessibility bus's address
        self.remote = None  # the remote desktop session's object path, once started
        self.position = (0, 0)
        self.SHELL_ARGS = self.SHELL_ARGS + ["--virtual-monitor", f"{size[0]}x{size[1]}"]
        try:
            self.env = self._session_env(os.path.join(self.workdir, "home"))
            self.wayland_socket = os.path.join(self.runtime, "wayland-kovra")
            self._start_shell_session()
        except BaseException:
            self.stop()
            raise

    def stop(self):
        if self.remote is not None:
            try:
                self._remote("Stop")
            except Failure:
                pass  # the shell is gone
            self.remote = None
        super().stop()
        if self.runtime is not None:
            shutil.rmtree(self.runtime, ignore_errors=True)
            self.runtime = None

    def app_env(self, base):
        """base with what a program of the GNOME session on Wayland gets: the
        compositor's socket (by full path: the program has its own runtime
        folder), the session bus, the desktop's name."""
        env = {k: v for k, v in base.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
        env.update(
            WAYLAND_DISPLAY=self.wayland_socket,
            DBUS_SESSION_BUS_ADDRESS=self.bus_address,
            QT_QPA_PLATFORM="wayland",
            XDG_CURRENT_DESKTOP="GNOME",
            XDG_SESSION_TYPE="wayland",
        )
        return env

    # --- what the shell shows -------------------------------------------------

    def kill_tray(self):
        """The tray's end. The shell is every program's display here, so it is
        not killed: the extension is turned off, its watcher and host go."""
        self.disable_extension()

    def start_tray(self):
        self.enable_extension()

    def minimised(self, kovra):
        window = kovra.window(CAPTION)
        return window is not None and window["minimized"]

    def _eval(self, code, timeout):
        return self.sni.bus.call(
            *SHELL_OBJECT, "org.gnome.Shell", "Eval", "s", code, timeout=timeout
        )

    def eval(self, code):
        """The JSON value of JavaScript code run in the shell."""
        ok, value = self._eval(code, timeout=20)
        if not ok:
            raise Failure(f"the shell's Eval failed ({value or 'not in unsafe mode'}): {code}")
        return json.loads(value) if value else None

    def _eval_open(self):
        return self._eval("true", timeout=5)[0]

    def windows(self, pid):
        """The windows of process pid, minimised ones too, as WINDOWS_OF gives them."""
        return self.eval(WINDOWS_OF % pid)

    def activate(self, pid, title):
        """What choosing a window in the overview or with Alt+Tab does: the
        shell raises and focuses it, unminimised."""
        self.eval(ACTIVATE % (pid, json.dumps(title)))

    def screenshot(self, path):
        """The screen into path, as a PNG file; the shell answers once it is written."""
        written, _ = self.sni.bus.call(
            *SCREENSHOT, SCREENSHOT[0], "Screenshot", "bbs", False, False, str(path), timeout=20
        )
        if not written:
            raise Failure(f"the shell took no screenshot into {path}")
        return path

    # --- input, as a remote desktop program gives it ---------------------------

    def _remote(self, method, signature="", *arguments):
        """A call to the remote desktop session, started on first use."""
        if self.remote is None:
            wait_for("the shell's unsafe mode", self._eval_open, timeout=30, interval=0.2)
            (self.remote,) = self.sni.bus.call(
                REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop", REMOTE_DESKTOP, "CreateSession"
            )
            self._remote("Start")
            # From wherever the shell put the pointer into the bottom left corner,
            # away from the top left one, which opens the overview.
            self._remote(
                "NotifyPointerMotionRelative", "dd", -10.0 * self.size[0], 10.0 * self.size[1]
            )
            self.position = (0, self.size[1] - 1)
        return self.sni.bus.call(
            REMOTE_DESKTOP, self.remote, REMOTE_DESKTOP + ".Session", method, signature, *arguments
        )

    def key(self, *keys):
        """Keys by their names (KEYSYMS) or characters, each with its modifiers
        before it as xdotool names them ("ctrl+a", "alt+m")."""
        for key in keys:
            *modifiers, name = key.split("+")
            self._press([KEYSYMS[m] for m in modifiers] + [KEYSYMS.get(name) or ord(name)])

    def type(self, text):
        for character in text:
            self._press([ord(character)])

    def _press(self, keysyms):
        """Presses keysyms in order and lets them go in reverse, as a hand does,
        not all in one instant."""
        for keysym, pressed in [(k, True) for k in keysyms] + [(k, False) for k in keysyms[::-1]]:
            self._remote("NotifyKeyboardKeysym", "ub", keysym, pressed)
            time.sleep(KEY_PAUSE)

    def move(self, x, y):
        """The pointer to x, y on the screen, by relative motion from where it is."""
        self._remote(
            "NotifyPointerMotionRelative",
            "dd",
            float(x - self.position[0]),
            float(y - self.position[1]),
        )
        self.position = (x, y)

    def click(self, x, y, button="left"):
        """Moves the pointer to x, y as a hand does (hand_path), lets it rest
        there, and clicks."""
        self.glide(x, y)
        wait_for("the pointer at its place", lambda: self.pointer() == [x, y], timeout=5)
        self._remote("NotifyPointerButton", "ib", BUTTON_CODES[button], True)
        self._remote("NotifyPointerButton", "ib", BUTTON_CODES[button], False)

    def pointer(self):
        return self.eval("global.get_pointer().slice(0, 2)")

    def park_pointer(self):
        """The pointer to the screen's bottom left corner, off the windows."""
        self.move(0, self.size[1] - 1)
