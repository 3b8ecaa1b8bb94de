# SPDX-License-Identifier: GPL-3.0-or-later
"""A StatusNotifierItem tray host's side of the session bus (python3-dbus).

SniBus sees the watcher and the hosts, lists the items registered with the
watcher, reads their properties, reads the com.canonical.dbusmenu layout of
their menu and sends it "clicked" as a host does when the user picks an entry.
It is the one reader of every desktop's tray (waybar's, gtk-sni-tray's, XFCE's
panel, Plasma's, GNOME's AppIndicator extension). BusMonitor records what a
real host called.
"""

import time

import dbus
import dbus.lowlevel
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

from desktop import Failure, wait_for

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
HOST_PREFIX = "org.kde.StatusNotifierHost-"
BUS = ("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus")
TIMEOUT = 5  # seconds a call waits for its reply


def plain(value):
    """A value read from the bus as plain Python values, for comparing and logging."""
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, dbus.Signature)):
        return str(value)
    if isinstance(value, int):
        return int(value)
    if isinstance(value, float):
        return float(value)
    if isinstance(value, dict):
        return {plain(key): plain(item) for key, item in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(item) for item in value]
    return value


class Connection:
    """A connection to the bus at address whose calls answer plain values and
    fail as a Failure of the tests."""

    def __init__(self, address, **options):
        try:
            self.bus = dbus.bus.BusConnection(address, **options)
        except dbus.DBusException as error:
            raise Failure(f"no connection to the bus {address}: {error}") from error

    def close(self):
        self.bus.close()

    def call(self, destination, path, interface, method, signature="", *arguments, **options):
        """The reply's values as a list (a call with expect_reply=False returns
        None); options: expect_reply, timeout (seconds)."""
        try:
            if options.get("expect_reply", True):
                reply = self.bus.call_blocking(
                    destination,
                    path,
                    interface,
                    method,
                    signature,
                    arguments,
                    timeout=options.get("timeout", TIMEOUT),
                )
                return plain(list(reply) if isinstance(reply, tuple) else [reply])
            message = dbus.lowlevel.MethodCallMessage(destination, path, interface, method)
            message.append(*arguments, signature=signature)
            message.set_no_reply(True)
            self.bus.send_message(message)
            return None
        except dbus.DBusException as error:
            raise Failure(f"{interface}.{method} on {destination}{path}: {error}") from error

    def get(self, destination, path, interface, name):
        """One property's value."""
        return self.call(destination, path, dbus.PROPERTIES_IFACE, "Get", "ss", interface, name)[0]


class SniItem:
    def __init__(self, service, path):
        self.service, self.path = service, path

    def __repr__(self):
        return f"{self.service}{self.path}"


class SniBus:
    """A host's connection to the session bus at address, until close()."""

    def __init__(self, address):
        self.bus = Connection(address)

    def close(self):
        self.bus.close()

    # --- the watcher ----------------------------------------------------------

    def has_owner(self, name):
        return self.bus.call(*BUS, "NameHasOwner", "s", name) == [True]

    def watcher_present(self):
        return self.has_owner(WATCHER)

    def host_names(self):
        """The bus names of StatusNotifierItem hosts that have an owner."""
        (names,) = self.bus.call(*BUS, "ListNames")
        return sorted(name for name in names if name.startswith(HOST_PREFIX))

    def watcher_ready(self):
        """The watcher's name is owned and its object answers."""
        try:
            return (
                self.watcher_present()
                and self.bus.get(WATCHER, WATCHER_PATH, WATCHER, "ProtocolVersion") is not None
            )
        except Failure:
            return False

    def host_registered(self):
        try:
            return self.watcher_present() and self.bus.get(
                WATCHER, WATCHER_PATH, WATCHER, "IsStatusNotifierHostRegistered"
            )
        except Failure:
            return False

    def items(self):
        """The registered items; watchers list them as "service/path" or
        "service", GNOME's AppIndicator extension as "service@path"."""
        try:
            if not self.watcher_present():
                return []
            entries = self.bus.get(WATCHER, WATCHER_PATH, WATCHER, "RegisteredStatusNotifierItems")
        except Failure:
            return []  # the watcher went away meanwhile
        items = []
        for entry in entries:
            service, at, path = entry.partition("@")
            if not at:
                service, slash, path = entry.partition("/")
                path = "/" + path if slash else "/StatusNotifierItem"
            items.append(SniItem(service, path))
        return items

    def pid_of(self, item):
        """The process that owns the item's connection (None once it is gone)."""
        try:
            return self.bus.call(*BUS, "GetConnectionUnixProcessID", "s", item.service)[0]
        except Failure:
            return None

    def items_of(self, pid):
        return [item for item in self.items() if self.pid_of(item) == pid]

    def wait_item(self, pid, timeout=10):
        """The one item of process pid, once it has registered."""
        return wait_for(
            f"the SNI item of process {pid}", lambda: (self.items_of(pid) or [None])[0], timeout
        )

    # --- the item -------------------------------------------------------------

    def properties(self, item):
        """Every property of org.kde.StatusNotifierItem, by name."""
        (values,) = self.bus.call(
            item.service,
            item.path,
            "org.freedesktop.DBus.Properties",
            "GetAll",
            "s",
            ITEM_INTERFACE,
        )
        return values

    def _click(self, item, method, x, y):
        """A click as a host sends it, expecting no reply."""
        self.bus.call(
            item.service, item.path, ITEM_INTERFACE, method, "ii", x, y, expect_reply=False
        )

    def activate(self, item, x=0, y=0):
        """What a host sends on a left click."""
        self._click(item, "Activate", x, y)

    def secondary_activate(self, item, x=0, y=0):
        """What a host sends on a middle click."""
        self._click(item, "SecondaryActivate", x, y)

    def context_menu(self, item, x=0, y=0):
        """What a host that draws no menu of its own (swaybar, KDE) sends on a
        right click at x, y: the item shows its menu itself."""
        self._click(item, "ContextMenu", x, y)

    # --- its menu -------------------------------------------------------------

    def menu_path(self, item):
        return self.bus.get(item.service, item.path, ITEM_INTERFACE, "Menu")

    def menu_entries(self, item):
        """The menu's top-level entries, in menu order: [{"id", "label", ...}]."""
        # The whole tree (depth -1), every property (no names asked for).
        _, (_, _, children) = self.bus.call(
            item.service, self.menu_path(item), MENU_INTERFACE, "GetLayout", "iias", 0, -1, []
        )
        return [dict(properties, id=entry_id) for entry_id, properties, _ in children]

    def menu_click(self, item, label):
        """Opens the menu as a host does (AboutToShow), then sends "clicked" to the
        entry labelled label: entries are found by label, their ids are not in
        menu order."""
        path = self.menu_path(item)
        self.bus.call(item.service, path, MENU_INTERFACE, "AboutToShow", "i", 0)
        for entry in self.menu_entries(item):
            if entry.get("label", "").replace("_", "") == label:
                self.bus.call(
                    item.service,
                    path,
                    MENU_INTERFACE,
                    "Event",
                    "isvu",
                    entry["id"],
                    "clicked",
                    ("i", 0),
                    int(time.time()) & 0xFFFFFFFF,
                    expect_reply=False,
                )
                return
        raise Failure(f"the item's menu has no entry {label!r}")


class BusMonitor:
    """Records the method calls on a bus that match the given match rules, while
    in a with block: a connection of its own that monitors the bus."""

    def __init__(self, address, *match_rules):
        self.members = []
        # The GLib main loop delivers what the bus sends to the filter.
        self.monitor = Connection(address, mainloop=DBusGMainLoop())
        self.monitor.bus.add_message_filter(self._received)
        try:
            self.monitor.call(
                *BUS[:2],
                "org.freedesktop.DBus.Monitoring",
                "BecomeMonitor",
                "asu",
                list(match_rules),
                0,
            )
        except BaseException:
            self.monitor.close()
            raise

    def _received(self, bus, message):
        if message.get_type() == dbus.lowlevel.MESSAGE_TYPE_METHOD_CALL:
            self.members.append(message.get_member())
        # Handled here: a monitor must not answer the calls it sees.
        return dbus.lowlevel.HANDLER_RESULT_HANDLED

    def calls(self):
        """The member of each method call seen so far, in order."""
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        return list(self.members)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.monitor.close()
