# SPDX-License-Identifier: GPL-3.0-or-later
"""GNOME Shell on Xvfb (gnome-shell --x11) with Debian's AppIndicator extension
as the notification area, for end-to-end tests. What does not depend on the
display server is GnomeShell's, which gnome_wayland_desktop.py shares.

The shell runs on a private session bus and a private system bus of its own
(it stops in its login manager code without a system bus when the machine has
systemd seats). Its settings come from GLib's keyfile backend in the desktop's
home, written before the shell starts: the extension on (or off, to try a
host that comes later), accessibility on, so that the shell's own menus can
be read over AT-SPI (accessibility.py, in a process per reading), no welcome
dialog. The shell starts in the overview; Escape leaves it.

The items registered with the extension's watcher are read as on every
desktop, by sni.SniBus (self.sni). The shell can be killed and started again
while the desktop runs.
"""

import json
import os
import re
import shutil
import tempfile
import time

from accessibility import Application, start_accessibility_bus
from desktop import Failure, run_tool, start_session_bus, wait_for, wait_steady
from layout import TITLE, TRAY_MENU
from shell_desktop import ShellDesktop
from sni import SniBus
from x_desktop import XDesktop

SHELL = "gnome-shell"
EXTENSION = "ubuntu-appindicators@ubuntu.com"
# The shell's own D-Bus object.
SHELL_OBJECT = ("org.gnome.Shell", "/org/gnome/Shell")
# What the shell logs once its start-up animation has ended.
STARTED = "GNOME Shell started at"
# The first GNOME Shell that loads extensions as ES modules; earlier ones load
# them as scripts (legacy_extension).
ES_MODULES_SINCE = 45
# What an extension written as an ES module imports of the shell, and exports.
_SHELL_IMPORT = re.compile(
    r"^import \* as (\w+) from 'resource:///org/gnome/shell/(\w+)/(\w+)\.js';$", re.M
)
_EXPORTED_CLASS = re.compile(r"^export default class (\w+)", re.M)

# Everyone may own names and talk to everyone: only the shell and the test use it.
_SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig
 PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
"""


class GnomeShell(ShellDesktop):
    """The shell and what it serves, whatever its display server: its private
    buses and settings, its start, death and overview, the extension's watcher,
    and its own interface over AT-SPI. A desktop class mixes it in, sets
    self.env (with the display) and self.workdir, then calls
    _start_shell_session(). The extension is the host of its tray: off at
    start with host=False."""

    CURRENT_DESKTOP = "GNOME"

    # How the desktop runs the shell, after SHELL.
    SHELL_ARGS = ["--x11", "--sm-disable"]
    # Folders of extensions of the tests' own, each named by its uuid and holding
    # its extension.js: installed in the home and enabled besides the AppIndicator
    # one.
    HELPER_EXTENSIONS = []

    def _session_env(self, home, **display):
        """The shell's environment: its home and a runtime folder."""
        # Short and out of the build folder: socket paths are limited to 107 bytes.
        self.runtime = tempfile.mkdtemp(prefix="kovra-gnome-")
        return {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            **display,
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_RUNTIME_DIR": self.runtime,
            "LANG": "C.UTF-8",
        }

    def _start_shell_session(self):
        """The private buses, the settings, then the shell."""
        self.atspi = None  # the shell on the accessibility bus, once read
        self._write_settings()
        system_bus = os.path.join(self.runtime, "system_bus")
        config = os.path.join(self.workdir, "system-bus.conf")
        with open(config, "w") as f:
            f.write(_SYSTEM_BUS_CONFIG.format(path=system_bus))
        self.processes.spawn(
            "system-bus",
            ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile"],
            self.env,
        )
        wait_for("the private system bus", lambda: os.path.exists(system_bus))
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = f"unix:path={system_bus}"
        self.bus_address = start_session_bus(self.processes, self.runtime, self.env)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        # Before the shell and any program start, as for every X desktop.
        self.accessibility = start_accessibility_bus(self.bus_address)
        self.sni = SniBus(self.bus_address)
        self.start_shell()

    def _write_settings(self):
        helpers = [os.path.basename(folder) for folder in self.HELPER_EXTENSIONS]
        uuids = ([EXTENSION] if self.extension else []) + helpers
        enabled = repr(uuids) if uuids else "@as []"
        self.write_settings(
            "[org/gnome/shell]\n"
            f"enabled-extensions={enabled}\n"
            "welcome-dialog-last-shown-version='999'\n"
            "[org/gnome/desktop/interface]\n"
            "toolkit-accessibility=true\n"
            "enable-animations=false\n"
        )
        installed = os.path.join(self.env["HOME"], ".local/share/gnome-shell/extensions")
        # "GNOME Shell 48.7": the extensions are made for 48.
        version = run_tool([SHELL, "--version"], self.env).split()[-1].split(".")[0]
        for folder in self.HELPER_EXTENSIONS:
            uuid = os.path.basename(folder)
            target = os.path.join(installed, uuid)
            shutil.copytree(folder, target)
            with open(os.path.join(target, "metadata.json"), "w") as f:
                json.dump(
                    {"uuid": uuid, "name": uuid, "description": uuid, "shell-version": [version]}, f
                )
            if int(version) < ES_MODULES_SINCE:
                script = os.path.join(target, "extension.js")
                with open(script) as f:
                    source = f.read()
                with open(script, "w") as f:
                    f.write(legacy_extension(source))

    # --- the shell ------------------------------------------------------------

    def start_shell(self):
        """Starts the shell (again) and waits until it has finished its start,
        runs its extensions and has left the overview it starts in; the seconds
        that took."""
        started = time.monotonic()
        starts = self.processes.log(SHELL).count(STARTED)
        self.processes.spawn(SHELL, [SHELL, *self.SHELL_ARGS], self.env)
        wait_for("GNOME Shell's start", lambda: self._started(starts), timeout=90, interval=0.2)
        if self.extension:
            wait_for("the extension's watcher and host", self.sni.host_registered, timeout=30)
        wait_for("the shell to leave the overview", self._leave_overview, timeout=30, interval=0.5)
        wait_steady("the overview gone", self._overview_active, False, settle=1.0)
        self.shell_started = time.monotonic() - started
        return self.shell_started

    def _started(self, starts):
        """Whether the shell logged the end of its start-up more than starts times."""
        if self.processes.running[SHELL].poll() is not None:
            raise Failure("gnome-shell ended: " + self.processes.log(SHELL)[-2000:])
        return self.processes.log(SHELL).count(STARTED) > starts

    def _overview_active(self):
        return self.sni.bus.get(*SHELL_OBJECT, "org.gnome.Shell", "OverviewActive")

    def _leave_overview(self):
        """Escape while the overview shows; whether it is gone."""
        if not self._overview_active():
            return True
        self.key("Escape")
        return False

    def kill_tray(self):
        """SIGKILL to the shell, as a crash ends it."""
        self.processes.kill(SHELL)

    def start_tray(self):
        """The shell started again after kill_tray(), or else the extension
        turned on in the running shell."""
        if self.processes.running[SHELL].poll() is None:
            self.enable_extension()
        else:
            self.start_shell()

    def host_menu(self, kovra):
        """A real right click on the item's button in the top bar, which the
        shell names after the item's title: the shell draws the item's menu,
        read over AT-SPI."""
        button = wait_for(
            "the item's button in the top bar",
            lambda: self.find_accessibles([TITLE], "menu"),
            timeout=15,
            interval=0.3,
        )[TITLE]
        self.click(button["x"] + button["w"] // 2, button["y"] + button["h"] // 2, "right")

        def entries():
            found = self.find_accessibles(TRAY_MENU, "menu item")
            return found if len(found) == len(TRAY_MENU) else None

        found = wait_for("the shell's menu of the item", entries, timeout=15, interval=0.3)
        return {
            name: (entry["x"] + entry["w"] // 2, entry["y"] + entry["h"] // 2)
            for name, entry in sorted(found.items(), key=lambda named: named[1]["y"])
        }

    def enable_extension(self):
        """Turns the extension on in the running shell, as the Extensions
        program does, and waits for its watcher."""
        self._extension_call("EnableExtension")
        self.extension = True
        wait_for("the extension's watcher and host", self.sni.host_registered, timeout=30)

    def disable_extension(self):
        """Turns the extension off in the running shell, as the Extensions
        program does: its watcher and its host go."""
        self._extension_call("DisableExtension")
        self.extension = False

    def _extension_call(self, method):
        self.sni.bus.call(
            *SHELL_OBJECT, "org.gnome.Shell.Extensions", method, "s", EXTENSION, timeout=10
        )

    # --- the shell's own interface, read over AT-SPI --------------------------

    def find_accessibles(self, names, role):
        """The shell's showing objects of role named one of names, by name, with
        their places on the screen (x, y, w, h)."""
        if self.atspi is None:
            self.atspi = Application(self.accessibility, SHELL)
        found = {}
        for tree in self.atspi.windows(showing=True) or []:
            for node in tree:
                name = node.name or (label_of(node) if node.role == "menu item" else "")
                if name in names and node.role == role and node.extents and node.extents[2] > 0:
                    found[name] = dict(zip("xywh", node.extents))
        return found


def legacy_extension(source):
    """An extension written as an ES module, as GNOME Shell 45 and later load
    it, in the form that earlier shells load: the shell's modules it imports
    taken from the imports object, and an init() that gives an object of the
    class it exports."""
    exported = _EXPORTED_CLASS.search(source)
    script = _EXPORTED_CLASS.sub(
        r"class \1", _SHELL_IMPORT.sub(r"const \1 = imports.\2.\3;", source)
    )
    if exported is None or re.search(r"^(import|export)\b", script, re.M):
        raise Failure("the extension imports or exports more than a shell before 45 can load")
    return script + f"\nfunction init() {{\n    return new {exported.group(1)}();\n}}\n"


def label_of(item):
    """The text of the label a shell menu item shows: the item itself has no name."""
    labels = [child.name for child in item.children if child.role == "label" and child.name]
    return labels[0] if labels else ""


class GnomeDesktop(GnomeShell, XDesktop):
    """GNOME Shell as the window manager and compositor of an Xvfb."""

    REST_BEFORE_PRESS = 0.2

    def __init__(self, workdir, size=(1280, 800), host=True):
        self.extension = host
        self.shell_started = None
        super().__init__(workdir, size=size, tray=None)

    def _start(self):
        self.name = self._start_server()
        self.env = self._session_env(os.path.join(self.workdir, "home"), DISPLAY=self.name)
        self._start_shell_session()
