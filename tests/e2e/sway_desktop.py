# SPDX-License-Identifier: GPL-3.0-or-later
"""A headless Wayland desktop for end-to-end tests: sway, waybar's tray module
(itself the StatusNotifierWatcher and the StatusNotifierHost), a private
session bus and the accessibility bus on it, on as a desktop session turns it
on.

sway refuses to run as root. Run as root (as CI does), the compositor, the bar
and the bus run as an unprivileged system user, made when missing; the test and
the program under test stay root and reach them through the bus (which lets
every user in), the compositor's socket and its IPC socket. Run as a plain
user, everything runs as that user.

Input: a long-running `wtype -s` keeps a virtual keyboard on the seat (without
it, each wtype call loses its first key); a virtual pointer (wayland_pointer.py)
clicks. Screenshots: grim.
"""

import glob
import json
import os
import pwd
import shutil
import subprocess
import tempfile
import time

from accessibility import TOOLS as ACCESSIBILITY_TOOLS, start_accessibility_bus
from desktop import Desktop, Failure, run_tool, start_session_bus, wait_for
from sni import SniBus
from wayland_pointer import VirtualPointer

TOOLS = ["sway", "swaymsg", "waybar", "grim", "wtype", "dbus-daemon"] + ACCESSIBILITY_TOOLS
USER = "kovra-e2e"
OUTPUT = "HEADLESS-1"


def desktop_user(name=USER):
    """The unprivileged account a root test runs the desktop as; made if missing."""
    try:
        return pwd.getpwnam(name)
    except KeyError:
        subprocess.run(
            [
                "useradd",
                "--system",
                "--no-create-home",
                "--home-dir",
                "/nonexistent",
                "--shell",
                "/usr/sbin/nologin",
                name,
            ],
            check=True,
            stdin=subprocess.DEVNULL,
            capture_output=True,
        )
        return pwd.getpwnam(name)


class SwayDesktop(Desktop):
    def __init__(self, workdir, size=(1280, 800)):
        super().__init__(workdir)
        self.size = size
        self.user = desktop_user() if os.geteuid() == 0 else None
        self.pointer = None
        self.accessibility = None  # the accessibility bus's address
        self.position = (0, 0)
        # XDG_RUNTIME_DIR: 0700 and the desktop user's. Kept short and out of
        # the build folder: socket paths are limited to 107 bytes, and the
        # user must be able to reach it.
        self.runtime = tempfile.mkdtemp(prefix="kovra-sway-")
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    def _start(self):
        started = time.monotonic()
        home = os.path.join(self.runtime, "home")
        os.mkdir(home)
        if self.user is not None:
            for path in (self.runtime, home):
                os.chown(path, self.user.pw_uid, self.user.pw_gid)
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "1",
        }  # no accessibility bus from GTK (waybar)
        self.bus_address = start_session_bus(self.processes, self.runtime, self.env, self.user)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        # Before any program starts: Qt asks once, at start, whether to expose
        # its widgets. The bus's launcher runs as the desktop's user and lets
        # root in (its configuration allows root).
        self.accessibility = start_accessibility_bus(self.bus_address)
        self.sni = SniBus(self.bus_address)

        config = os.path.join(self.runtime, "sway.conf")
        with open(config, "w") as f:
            # No bar block: sway would start swaybar, another tray host.
            f.write(
                f"output {OUTPUT} resolution {self.size[0]}x{self.size[1]} position 0 0\n"
                "xwayland disable\n"
                "default_border normal\n"
                "focus_follows_mouse no\n"
            )
        sway = self.processes.spawn(
            "sway",
            ["sway", "--config", config],
            dict(
                self.env,
                WLR_BACKENDS="headless",
                WLR_LIBINPUT_NO_DEVICES="1",
                WLR_RENDERER="pixman",
            ),
            user=self.user,
        )
        self.wayland_socket = wait_for(
            "sway's Wayland socket", lambda: self._socket("wayland-*", sway), timeout=15
        )
        swaysock = wait_for(
            "sway's IPC socket", lambda: self._socket("sway-ipc.*.sock", sway), timeout=15
        )
        self.env.update(WAYLAND_DISPLAY=os.path.basename(self.wayland_socket), SWAYSOCK=swaysock)
        wait_for("sway's output", self.outputs)
        # wtype -s sleeps; meanwhile its virtual keyboard stays on the seat.
        self.processes.spawn("keyboard", ["wtype", "-s", "86400000"], self.env)
        wait_for("the virtual keyboard", lambda: self._seat_has("keyboard"))
        self.pointer = VirtualPointer(self.wayland_socket)
        wait_for("the virtual pointer", lambda: self._seat_has("pointer"))
        self.start_tray()
        self.start_seconds = time.monotonic() - started

    def _socket(self, pattern, sway):
        if sway.poll() is not None:
            raise Failure("sway ended: " + self.processes.log("sway"))
        found = [
            p for p in glob.glob(os.path.join(self.runtime, pattern)) if not p.endswith(".lock")
        ]
        return found[0] if found else None

    def _seat_has(self, kind):
        return any(
            device["type"] == kind
            for seat in self.swaymsg("-t", "get_seats")
            for device in seat["devices"]
        )

    def app_env(self, base):
        """base with what a program needs to run natively on this desktop.

        As root the program gets a runtime folder of its own (Qt warns about
        one owned by another user), so the compositor's socket goes by full path.
        """
        env = {k: v for k, v in base.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
        runtime = self.runtime
        if self.user is not None:
            runtime = os.path.join(self.workdir, "app-runtime")
            os.makedirs(runtime, mode=0o700, exist_ok=True)
        env.update(
            WAYLAND_DISPLAY=self.wayland_socket,
            DBUS_SESSION_BUS_ADDRESS=self.bus_address,
            QT_QPA_PLATFORM="wayland",
            XDG_RUNTIME_DIR=runtime,
        )
        return env

    def stop(self):
        if self.pointer is not None:
            self.pointer.close()
            self.pointer = None
        super().stop()
        shutil.rmtree(self.runtime, ignore_errors=True)

    # --- the tray host --------------------------------------------------------

    def start_tray(self):
        """Starts waybar with only its tray module, and waits until its host registered."""
        bar = os.path.join(self.runtime, "waybar.json")
        with open(bar, "w") as f:
            json.dump(
                {
                    "layer": "top",
                    "position": "top",
                    "height": 30,
                    "modules-left": [],
                    "modules-center": [],
                    "modules-right": ["tray"],
                    "tray": {"icon-size": 22, "spacing": 6},
                },
                f,
            )
        style = os.path.join(self.runtime, "waybar.css")
        with open(style, "w") as f:
            f.write(
                "* { font-family: sans-serif; font-size: 12px; }\n"
                "window#waybar { background: #303030; }\n"
            )
        self.processes.spawn(
            "tray",
            ["waybar", "--config", bar, "--style", style],
            dict(self.env, GDK_BACKEND="wayland"),
            user=self.user,
        )
        wait_for("waybar's tray (StatusNotifierHost)", self.sni.host_registered, timeout=15)

    def stop_tray(self):
        self.processes.stop("tray")

    # --- the compositor -------------------------------------------------------

    def swaymsg(self, *args):
        out = run_tool(["swaymsg", "--raw", *args], self.env)
        return json.loads(out) if out.strip() else None

    def outputs(self):
        return self.swaymsg("-t", "get_outputs")

    def set_scale(self, scale, output=OUTPUT):
        self.swaymsg("output", output, "scale", scale)

    def windows(self, pid=None):
        """The views in sway's tree (of process pid): id, app_id, name, pid, rect,
        window_rect, focused, visible, type (con: tiled, floating_con)."""
        found = []

        def walk(node):
            if node.get("pid") and node.get("type") in ("con", "floating_con"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.swaymsg("-t", "get_tree"))
        return [w for w in found if pid is None or w["pid"] == pid]

    # --- input and screen -----------------------------------------------------

    def type(self, text):
        run_tool(["wtype", "-d", "20", "--", text], self.env)

    def key(self, *keys):
        """Keys by their xkb names (Return, Escape, Down), each with its
        modifiers before it as xdotool names them ("ctrl+a", "alt+m")."""
        for key in keys:
            *modifiers, name = key.split("+")
            command = ["wtype"]
            for modifier in modifiers:
                command += ["-M", modifier]
            command += ["-k", name]
            for modifier in reversed(modifiers):
                command += ["-m", modifier]
            run_tool(command, self.env)

    def click(self, x, y, button="left"):
        """Moves the pointer to layout position x, y as a hand does, through a few
        points on the way (hand_path), and clicks there."""
        self.glide(x, y)
        self.pointer.button(button, True)
        self.pointer.button(button, False)

    def move(self, x, y):
        left, top, width, height = self._layout()
        self.pointer.move(x - left, y - top, width, height)
        self.position = (x, y)

    def _layout(self):
        """The box around every output, in layout coordinates."""
        rects = [o["rect"] for o in self.outputs() if o.get("active", True)]
        left = min(r["x"] for r in rects)
        top = min(r["y"] for r in rects)
        return (
            left,
            top,
            max(r["x"] + r["width"] for r in rects) - left,
            max(r["y"] + r["height"] for r in rects) - top,
        )

    def screenshot(self, path, output=None):
        run_tool(["grim", *(["-o", output] if output else []), path], self.env, timeout=20)
        return path
