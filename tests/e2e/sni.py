# SPDX-License-Identifier: GPL-3.0-or-later
"""A StatusNotifierItem tray host's side of the session bus, through busctl.

SniBus lists the items registered with the watcher, reads their properties,
reads the com.canonical.dbusmenu layout of their menu and sends it "clicked"
as a host does when the user picks an entry. BusMonitor records what a real
host called (dbus-monitor).
"""

import json
import os
import re
import subprocess
import tempfile
import time

from desktop import Failure, run_tool, stop_group, wait_for

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
BUS = ("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus")


class SniItem:
    def __init__(self, service, path):
        self.service, self.path = service, path

    def __repr__(self):
        return f"{self.service}{self.path}"


class SniBus:
    def __init__(self, address):
        self.address = address

    def _busctl(self, *args):
        out = run_tool(["busctl", f"--address={self.address}", "--json=short", *args],
                       dict(os.environ))
        return json.loads(out) if out.strip() else None

    def call(self, service, path, interface, method, signature="", *args, wait=True):
        """A method call; the values of its reply. Without wait the call expects
        no reply, as a host's calls: a handler that runs a nested event loop (a
        menu, a dialog) answers only once that loop ends."""
        command = ["call", service, path, interface, method]
        if not wait:
            command.insert(0, "--expect-reply=no")
        if signature:
            command += [signature, "--", *args]
        reply = self._busctl(*command)
        return reply["data"] if reply else []

    def get(self, service, path, interface, name):
        return _plain(self._busctl("get-property", service, path, interface, name))

    # --- the watcher ----------------------------------------------------------

    def watcher_present(self):
        return self.call(*BUS, "NameHasOwner", "s", WATCHER) == [True]

    def watcher_ready(self):
        """The watcher's name is owned and its object answers."""
        try:
            return self.watcher_present() and self.get(
                WATCHER, WATCHER_PATH, WATCHER, "ProtocolVersion") is not None
        except Failure:
            return False

    def host_registered(self):
        try:
            return self.watcher_present() and self.get(
                WATCHER, WATCHER_PATH, WATCHER, "IsStatusNotifierHostRegistered")
        except Failure:
            return False

    def items(self):
        """The registered items; watchers list them as "service/path" or "service"."""
        try:
            if not self.watcher_present():
                return []
            entries = self.get(WATCHER, WATCHER_PATH, WATCHER, "RegisteredStatusNotifierItems")
        except Failure:
            return []  # the watcher went away meanwhile
        items = []
        for entry in entries:
            service, slash, path = entry.partition("/")
            items.append(SniItem(service, "/" + path if slash else "/StatusNotifierItem"))
        return items

    def pid_of(self, item):
        """The process that owns the item's connection (None once it is gone)."""
        try:
            return self.call(*BUS, "GetConnectionUnixProcessID", "s", item.service)[0]
        except Failure:
            return None

    def items_of(self, pid):
        return [item for item in self.items() if self.pid_of(item) == pid]

    def wait_item(self, pid, timeout=10):
        """The one item of process pid, once it has registered."""
        return wait_for(f"the SNI item of process {pid}",
                        lambda: (self.items_of(pid) or [None])[0], timeout)

    # --- the item -------------------------------------------------------------

    def properties(self, item):
        """Every property of org.kde.StatusNotifierItem, variants unwrapped."""
        (values,) = self.call(item.service, item.path, "org.freedesktop.DBus.Properties",
                              "GetAll", "s", ITEM_INTERFACE)
        return {name: _plain(value) for name, value in values.items()}

    def activate(self, item, x=0, y=0):
        """What a host sends on a left click."""
        self.call(item.service, item.path, ITEM_INTERFACE, "Activate", "ii", x, y, wait=False)

    def secondary_activate(self, item, x=0, y=0):
        """What a host sends on a middle click."""
        self.call(item.service, item.path, ITEM_INTERFACE, "SecondaryActivate", "ii", x, y,
                  wait=False)

    def context_menu(self, item, x=0, y=0):
        """What a host that draws no menu of its own (swaybar, KDE) sends on a
        right click at x, y: the item shows its menu itself."""
        self.call(item.service, item.path, ITEM_INTERFACE, "ContextMenu", "ii", x, y, wait=False)

    # --- its menu -------------------------------------------------------------

    def menu_path(self, item):
        return self.get(item.service, item.path, ITEM_INTERFACE, "Menu")

    def menu_entries(self, item):
        """The menu's top-level entries, in menu order: [{"id", "label", ...}]."""
        _, root = self.call(item.service, self.menu_path(item), MENU_INTERFACE, "GetLayout",
                            "iias", 0, -1, 0)
        _, _, children = _plain(root)
        return [dict(properties, id=entry_id) for entry_id, properties, _ in map(_plain, children)]

    def menu_click(self, item, label):
        """Opens the menu as a host does (AboutToShow), then sends "clicked" to the
        entry labelled label: entries are found by label, their ids are not in
        menu order."""
        path = self.menu_path(item)
        self.call(item.service, path, MENU_INTERFACE, "AboutToShow", "i", 0)
        for entry in self.menu_entries(item):
            if entry.get("label", "").replace("_", "") == label:
                self.call(item.service, path, MENU_INTERFACE, "Event", "isvu", entry["id"],
                          "clicked", "i", 0, int(time.time()) & 0xFFFFFFFF, wait=False)
                return
        raise Failure(f"the item's menu has no entry {label!r}")


def _plain(value):
    """busctl's JSON of a variant ({"type", "data"}) as plain Python values."""
    if isinstance(value, dict) and set(value) == {"type", "data"}:
        return _plain(value["data"])
    if isinstance(value, dict):
        return {k: _plain(v) for k, v in value.items()}
    if isinstance(value, list):
        return [_plain(v) for v in value]
    return value


class BusMonitor:
    """dbus-monitor on a bus for the given match rules, while in a with block."""

    def __init__(self, address, log_dir, *match_rules):
        fd, self.path = tempfile.mkstemp(prefix="monitor-", suffix=".txt", dir=log_dir)
        with os.fdopen(fd, "wb") as out:
            self.process = subprocess.Popen(
                ["dbus-monitor", "--address", address, *match_rules], stdout=out,
                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)
        # dbus-monitor prints its own NameAcquired signal once it listens.
        wait_for("dbus-monitor", lambda: os.path.getsize(self.path) > 0)

    def calls(self):
        """The member of each method call seen, in order."""
        with open(self.path, errors="replace") as f:
            return re.findall(r"^method call .*?; member=(\w+)", f.read(), re.M)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        stop_group(self.process, 1.0)
