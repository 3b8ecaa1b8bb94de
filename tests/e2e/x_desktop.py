# SPDX-License-Identifier: GPL-3.0-or-later
"""An X desktop for end-to-end tests: Xvfb, the openbox window manager, a
private session bus, a notification-area host and the accessibility bus that
screen readers read programs through, on as a desktop session turns it on (or
off, for a screen reader that the test starts to turn on).

The tray host is "xembed" (tint2 as an XEmbed system tray), "sni" (a
StatusNotifierItem host: status-notifier-watcher, then gtk-sni-tray-standalone,
whose own watcher races at start) or None. It can be stopped and started again
while the desktop runs. Windows are read from the X server (xwininfo, xprop,
xdotool), the clipboard with xclip, and the input is real: xdotool moves the
pointer and types.
"""

import os
import re
import select
import shutil
import socket
import struct
import sys
import tempfile
import time

from accessibility import TOOLS as ACCESSIBILITY_TOOLS, start_accessibility_bus
from desktop import (
    BUTTONS,
    HAND_PAUSE,
    Desktop,
    Failure,
    hand_path,
    run_tool,
    start_session_bus,
    wait_for,
)
from shell_desktop import ShellDesktop
from sni import SniBus

TOOLS = [
    "Xvfb",
    "openbox",
    "dbus-daemon",
    "xdotool",
    "xwininfo",
    "xprop",
    "xmessage",
    "import",
] + ACCESSIBILITY_TOOLS
# tint2 as an XEmbed tray alone, at the bottom right, as wide as its icons
# and 24 pixels high, on an opaque grey.
TINT2_CONFIG = """\
rounded = 0
border_width = 0
background_color = #d6d6d6 100
border_color = #d6d6d6 100
panel_items = S
panel_position = bottom right horizontal
panel_size = 100% 24
panel_shrink = 1
panel_margin = 0 0
panel_padding = 0 0 0
panel_background_id = 1
panel_dock = 0
panel_layer = top
wm_menu = 0
autohide = 0
strut_policy = follow_size
systray_padding = 0 0 0
systray_background_id = 0
systray_sort = ascending
systray_icon_size = 0
"""
# Gives a program on a session bus of its own the desktop's accessibility bus.
SHARED_ACCESSIBILITY = os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "shared_accessibility.py"
)
TRAY_TOOLS = {"xembed": ["tint2"], "sni": ["status-notifier-watcher", "gtk-sni-tray-standalone"]}


class XDesktop(Desktop):
    def __init__(self, workdir, size=(1024, 768), tray="xembed", accessibility_on=True):
        super().__init__(workdir)
        self.size = size
        self.tray = tray
        # False: the accessibility bus is left off for a screen reader to turn on.
        self.accessibility_on = accessibility_on
        self.panel = None
        self.accessibility = None  # the accessibility bus's address
        self.runtime = None
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    def _start(self):
        self.name = self._start_server()
        home = os.path.join(self.workdir, "home")
        os.makedirs(home, exist_ok=True)
        # The bus starts D-Bus-activated services with this environment too.
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": self.name,
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "1",
        }
        # The buses put their sockets there; kept short and out of the build
        # folder (which may lie deep, as an autopkgtest's does), as socket paths
        # are limited to 107 bytes.
        self.runtime = tempfile.mkdtemp(prefix="kovra-x-")
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        self.bus_address = start_session_bus(self.processes, self.runtime, self.env)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        # Before any program starts: Qt asks once, at start, whether to expose its
        # widgets.
        self.accessibility = start_accessibility_bus(self.bus_address, self.accessibility_on)
        self.sni = SniBus(self.bus_address)
        self.processes.spawn("openbox", ["openbox", "--sm-disable"], self.env)
        # openbox publishes the work area last at start; a panel started before
        # that may never be mapped.
        wait_for(
            "the window manager",
            lambda: "=" in self.tool(["xprop", "-root", "_NET_WORKAREA"], check=False),
        )
        if self.tray:
            self.start_tray()

    def stop(self):
        self.accessibility = None
        super().stop()  # the session bus, and with it the accessibility bus
        if self.runtime is not None:
            shutil.rmtree(self.runtime, ignore_errors=True)
            self.runtime = None

    def _start_server(self):
        """Starts Xvfb on a free display number, which it reports; the display's name."""
        read_end, write_end = os.pipe()
        try:
            self.processes.spawn(
                "Xvfb",
                [
                    "Xvfb",
                    "-displayfd",
                    str(write_end),
                    "-screen",
                    "0",
                    f"{self.size[0]}x{self.size[1]}x24",
                    "-nolisten",
                    "tcp",
                    "-noreset",
                ],
                {"PATH": os.environ.get("PATH", "/usr/bin:/bin")},
                pass_fds=(write_end,),
            )
            os.close(write_end)
            write_end = -1
            number = b""
            while not number.endswith(b"\n"):
                if not select.select([read_end], [], [], 15)[0]:
                    raise Failure("Xvfb did not report its display number")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise Failure("Xvfb ended: " + self.processes.log("Xvfb"))
                number += chunk
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)
        return ":" + number.decode().strip()

    def app_env(self, base):
        """base with what a program needs to run on this desktop with Qt's xcb platform."""
        env = {
            k: v
            for k, v in base.items()
            if k not in ("WAYLAND_DISPLAY", "SWAYSOCK", "QT_QPA_PLATFORM")
        }
        env.update(
            DISPLAY=self.name, DBUS_SESSION_BUS_ADDRESS=self.bus_address, QT_QPA_PLATFORM="xcb"
        )
        return env

    def bus_of_its_own(self):
        """What a program needs to run on a session bus of its own, where no
        StatusNotifierWatcher is (Qt then docks its icon by XEmbed): the new
        bus's address. The desktop's accessibility bus is given there too
        (shared_accessibility.py): Qt 6.4 exposes a program only on the
        accessibility bus its session bus gives; it reads the one on the X
        server's root window or in AT_SPI_BUS_ADDRESS, but stays off there."""
        directory = os.path.join(self.runtime, "program-bus")
        os.makedirs(directory, exist_ok=True)
        bus = start_session_bus(self.processes, directory, self.env, name="program-bus")
        sni = SniBus(bus)
        try:
            self.processes.spawn(
                "program-bus-accessibility",
                [sys.executable, "-B", SHARED_ACCESSIBILITY, self.accessibility],
                dict(self.env, DBUS_SESSION_BUS_ADDRESS=bus),
            )
            wait_for(
                "the accessibility bus's service on the program's bus",
                lambda: sni.has_owner("org.a11y.Bus"),
            )
        finally:
            sni.close()
        return {"DBUS_SESSION_BUS_ADDRESS": bus}

    def tool(self, command, check=True, timeout=10):
        return run_tool(command, self.env, check, timeout)

    # --- the tray host --------------------------------------------------------

    def start_tray(self, kind=None):
        """Starts the tray host (again), of kind or of the desktop's kind, and
        waits until a program would find it."""
        self.tray = kind or self.tray
        if self.tray == "xembed":
            config = os.path.join(self.workdir, "tint2rc")
            with open(config, "w") as rc:
                rc.write(TINT2_CONFIG)
            self.processes.spawn("tray", ["tint2", "-c", config], self.env)
            # Qt docks its icon with whoever owns the tray selection.
            wait_for("tint2's tray selection", self.xembed_tray_present, timeout=15)
            self.panel = self.search(["--onlyvisible", "--name", "^tint2$"], "tint2's panel")
        elif self.tray == "sni":
            self.processes.spawn("sni-watcher", ["status-notifier-watcher"], self.env)
            wait_for("the StatusNotifierWatcher", self.sni.watcher_ready)
            self.processes.spawn(
                "tray", ["gtk-sni-tray-standalone", "--bottom", "--end", "--size", "30"], self.env
            )
            wait_for("the SNI host", self.sni.host_registered, timeout=15)
        else:
            raise Failure(f"unknown tray host {self.tray!r}")

    def stop_tray(self):
        self.processes.stop("tray")
        self.processes.stop("sni-watcher")
        self.panel = None

    def xembed_tray_present(self):
        """Whether an XEmbed tray owns _NET_SYSTEM_TRAY_S0, as Qt sees it."""
        return _selection_owner(self.name, "_NET_SYSTEM_TRAY_S0") != 0

    def tray_icons(self):
        """The windows embedded in tint2's panel: the grandchildren of the panel."""
        if self.panel is None:
            return []
        output = self.tool(["xwininfo", "-tree", "-id", self.panel], check=False)
        icons = []
        for line in output.splitlines():
            found = re.match(r"^( +)(0x[0-9a-f]+) ", line)
            # xwininfo indents the panel's children by 5 blanks, theirs by 8.
            if found and len(found.group(1)) == 8:
                icons.append(found.group(2))
        return icons

    # --- windows --------------------------------------------------------------

    def search(self, arguments, what, timeout=15):
        """xdotool search --sync, bounded: the first matching window."""
        try:
            output = self.tool(["xdotool", "search", "--sync"] + arguments, timeout=timeout)
        except Failure:
            raise Failure(f"no window found for {what}")
        return output.split()[0]

    def info(self, window):
        """Absolute place, size and state of a window; None once it is gone."""
        output = self.tool(["xwininfo", "-children", "-id", window], check=False)
        parent = re.search(r"Parent window id: .*", output)
        output += self.tool(["xwininfo", "-id", window], check=False)

        def field(name):
            found = re.search(rf"{name}:\s+(-?\d+)", output)
            return int(found.group(1)) if found else None

        if field("Width") is None:
            return None
        return {
            "x": field("Absolute upper-left X"),
            "y": field("Absolute upper-left Y"),
            "w": field("Width"),
            "h": field("Height"),
            "viewable": "IsViewable" in output,
            "override": "Override Redirect State: yes" in output,
            "on_root": parent is not None and "(the root window)" in parent.group(0),
        }

    def viewable(self, window):
        return bool((self.info(window) or {}).get("viewable"))

    def prop(self, window, name):
        return self.tool(["xprop", "-id", window, name], check=False)

    def title(self, window):
        return self.tool(["xdotool", "getwindowname", window], check=False).rstrip("\n")

    def app_windows(self, pid):
        """A program's viewable windows with their kind: main, dialog, popup, icon."""
        output = self.tool(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid)], check=False
        )
        windows = []
        for window in output.split():
            info = self.info(window)
            if info is None or not info["viewable"]:
                continue
            info["id"] = window
            info["title"] = self.title(window)
            if info["override"]:
                # A tray icon is embedded in the tray; a pop-up menu lies on the root.
                kind = "popup" if info["on_root"] else "icon"
            elif "window id" in self.prop(window, "WM_TRANSIENT_FOR"):
                kind = "dialog"
            else:
                kind = "main"
            info["kind"] = kind
            windows.append(info)
        return windows

    def frame_extents(self, window):
        found = re.search(
            r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", self.prop(window, "_NET_FRAME_EXTENTS")
        )
        return tuple(int(v) for v in found.groups()) if found else (0, 0, 0, 0)

    def work_area(self):
        """The window manager's work area: x, y, width, height."""
        found = re.search(
            r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)",
            self.tool(["xprop", "-root", "_NET_WORKAREA"], check=False),
        )
        return tuple(int(v) for v in found.groups()) if found else (0, 0) + tuple(self.size)

    def client_list(self):
        return {
            int(v, 16)
            for v in re.findall(
                r"0x[0-9a-f]+", self.tool(["xprop", "-root", "_NET_CLIENT_LIST"], check=False)
            )
        }

    def active_window(self):
        """The window the window manager holds active (0: none)."""
        found = re.search(
            r"window id # (0x[0-9a-f]+)",
            self.tool(["xprop", "-root", "_NET_ACTIVE_WINDOW"], check=False),
        )
        return int(found.group(1), 16) if found else 0

    def wm_state(self, window):
        """The client's ICCCM state (Normal, Iconic, Withdrawn) and its _NET_WM_STATE atoms."""
        icccm = re.search(r"window state: (\w+)", self.prop(window, "WM_STATE"))
        net = self.prop(window, "_NET_WM_STATE")
        return (
            icccm.group(1) if icccm else "Withdrawn",
            set(re.findall(r"_NET_WM_STATE_\w+", net)),
        )

    def stacking(self):
        """The managed windows from bottom to top."""
        return [
            int(v, 16)
            for v in re.findall(
                r"0x[0-9a-f]+",
                self.tool(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], check=False),
            )
        ]

    # --- input and screen -----------------------------------------------------

    # Seconds the pointer rests on its target before the press: compositing
    # window managers (GNOME Shell's, Cinnamon's) may drop a press that comes
    # with the motion that brought the pointer there.
    REST_BEFORE_PRESS = 0

    def click(self, x, y, button="left", count=1):
        """count clicks (2: a double click) of button (BUTTONS) at x, y, after
        moving the pointer there as a hand does, through a few points on the
        way (hand_path)."""
        found = re.search(
            r"X=(\d+)\s+Y=(\d+)", self.tool(["xdotool", "getmouselocation", "--shell"])
        )
        motion = []
        for point in hand_path((int(found.group(1)), int(found.group(2))), (x, y)):
            motion += ["mousemove", *point, "sleep", HAND_PAUSE]
        if self.REST_BEFORE_PRESS:
            motion += ["sleep", self.REST_BEFORE_PRESS]
        self.tool(["xdotool", *motion, "click", "--repeat", count, "--delay", 100, BUTTONS[button]])

    def key(self, *keys):
        self.tool(["xdotool", "key", "--delay", "60", *keys])

    def type(self, text):
        self.tool(["xdotool", "type", "--delay", "80", text])

    def activate(self, window):
        self.tool(["xdotool", "windowactivate", "--sync", window])

    def minimise(self, window):
        """What the user's minimise button does: the window manager iconifies it."""
        self.tool(["xdotool", "windowminimize", "--sync", window])

    def open_other_window(self, x, y, width, height):
        """A window of another program (xmessage) at that place, active and on top."""
        self.processes.spawn(
            "other-window",
            ["xmessage", "-geometry", f"{width}x{height}+{x}+{y}", "another program"],
            self.env,
        )
        window = self.search(["--onlyvisible", "--class", "Xmessage"], "xmessage's window")
        self.activate(window)
        return window

    def clipboard(self):
        """The text of the CLIPBOARD selection as its owner gives it ("" when no
        one owns it). Read while the owner runs: nothing keeps it after it ends."""
        return self.tool(["xclip", "-o", "-selection", "clipboard"], check=False, timeout=5)

    def screenshot(self, path):
        self.tool(["import", "-window", "root", path], timeout=20)
        return path


class _XConnection:
    """A bare connection to the local X server over its protocol, for what no X
    tool does. The server is local and runs without authorisation."""

    def __init__(self, display):
        number = display.lstrip(":").split(".")[0]
        self.x = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.x.settimeout(5)
        self.x.connect(f"/tmp/.X11-unix/X{number}")
        self.x.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))  # little-endian, no auth
        head = self.read(8)
        if head[0] != 1:
            raise Failure("the X server refused the connection")
        setup = self.read(struct.unpack_from("<H", head, 6)[0] * 4)
        vendor, screens, formats = struct.unpack_from("<H2xBB", setup, 16)
        self.root = struct.unpack_from("<I", setup, 32 + vendor + (-vendor % 4) + 8 * formats)[0]

    def close(self):
        self.x.close()

    def read(self, count):
        data = b""
        while len(data) < count:
            chunk = self.x.recv(count - len(data))
            if not chunk:
                raise Failure("the X server closed the connection")
            data += chunk
        return data

    def atom(self, name, only_if_exists=False):
        name = name.encode()
        pad = b"\0" * (-len(name) % 4)
        self.x.sendall(
            struct.pack("<BBHHxx", 16, only_if_exists, 2 + (len(name) + len(pad)) // 4, len(name))
            + name
            + pad
        )
        return struct.unpack_from("<I", self.read(32), 8)[0]

    def selection_owner(self, atom):
        self.x.sendall(struct.pack("<BxHI", 23, 2, atom))  # GetSelectionOwner
        return struct.unpack_from("<I", self.read(32), 8)[0]

    def ping(self, window, timeout):
        """Sends window a _NET_WM_PING and gives the seconds until its answer
        comes back to the root window, as a window manager sees it; None
        without one within timeout. The answer comes from the program's GUI
        thread, so this is how long that thread takes to look at its events."""
        protocols = self.atom("WM_PROTOCOLS")
        ping = self.atom("_NET_WM_PING")
        # ChangeWindowAttributes of the root: StructureNotify (Qt sends the
        # answer with it) and SubstructureNotify (as other toolkits do).
        self.x.sendall(struct.pack("<BxHIII", 2, 4, self.root, 0x800, 0x20000 | 0x80000))
        stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
        event = struct.pack("<BBHII5I", 33, 32, 0, window, protocols, ping, stamp, window, 0, 0)
        sent = time.monotonic()
        self.x.sendall(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)  # SendEvent
        while time.monotonic() - sent < timeout:
            self.x.settimeout(max(0.01, timeout - (time.monotonic() - sent)))
            try:
                packet = self.read(32)
            except socket.timeout:
                return None
            if packet[0] & 0x7F == 33:
                kind, first, second = struct.unpack_from("<III", packet, 8)
                if kind == protocols and first == ping and second == stamp:
                    return time.monotonic() - sent
        return None


def _selection_owner(display, selection):
    """The window owning an X selection (0: none), asked over the X protocol: no
    X tool prints it."""
    x = _XConnection(display)
    try:
        atom = x.atom(selection, only_if_exists=True)
        return x.selection_owner(atom) if atom else 0
    finally:
        x.close()


def ping_window(display, window, timeout=5.0):
    """How long the program of window takes to answer a _NET_WM_PING (seconds;
    None without an answer within timeout)."""
    x = _XConnection(display)
    try:
        return x.ping(window, timeout)
    finally:
        x.close()


class SniTrayDesktop(XDesktop, ShellDesktop):
    """The X desktop with the StatusNotifierItem host (gtk-sni-tray-standalone
    with status-notifier-watcher) as its tray, started unless host is False;
    the host shows its items in the screen's bottom right corner."""

    def __init__(self, workdir, host=True):
        super().__init__(workdir, tray="sni" if host else None)

    def start_tray(self, kind="sni"):
        super().start_tray(kind)

    def kill_tray(self):
        """SIGKILL to the host and its watcher, as a crash of the session's tray."""
        for name in ("tray", "sni-watcher"):
            self.processes.kill(name)
        self.stop_tray()

    def corner(self):
        """Where the host shows the program's item: the screen's bottom right."""
        return self.size[0] - 16, self.size[1] - 16

    def host_menu(self, kovra):
        pid = self.processes.running["tray"].pid
        before = self.popup_ids(pid)
        self.click(*self.corner(), "right")
        return wait_for("the host's menu", lambda: self.menu_in_popups(pid, before))
