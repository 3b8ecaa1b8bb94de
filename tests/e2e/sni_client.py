# SPDX-License-Identifier: GPL-3.0-or-later
"""What a StatusNotifierItem tray host sees on a session bus, through
python3-dbus: the watcher, the hosts and items registered with it, an item's
properties and its com.canonical.dbusmenu menu, and "clicked" sent to one of
its entries as a host sends it when the user picks that entry.

SniClient has the same reading calls as the tests' other tray hosts have
(items, items_of, wait_item, properties, menu_entries), so the checks of
harness.EndToEnd take it too.
"""

import time

import dbus

from desktop import Failure, wait_for

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
HOST_PREFIX = "org.kde.StatusNotifierHost-"
PROPERTIES = "org.freedesktop.DBus.Properties"
TIMEOUT = 5  # seconds for each call: a host that hangs fails the wait, not the test


class SniItem:
    def __init__(self, service, path):
        self.service, self.path = service, path

    def __repr__(self):
        return f"{self.service}{self.path}"


def _plain(value):
    """A python3-dbus value as plain Python values, for reports and comparisons."""
    if isinstance(value, (dbus.String, dbus.ObjectPath)):
        return str(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(
        value,
        (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64),
    ):
        return int(value)
    if isinstance(value, dbus.Dictionary):
        return {_plain(k): _plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [_plain(v) for v in value]
    return value


class SniClient:
    """A connection to the session bus at address, until close()."""

    def __init__(self, address):
        self.bus = dbus.bus.BusConnection(address)

    def close(self):
        self.bus.close()

    def _get(self, service, path, interface, name):
        proxy = self.bus.get_object(service, path, introspect=False)
        return _plain(proxy.Get(interface, name, dbus_interface=PROPERTIES, timeout=TIMEOUT))

    # --- the watcher and its hosts --------------------------------------------

    def has_owner(self, name):
        return bool(self.bus.name_has_owner(name))

    def host_registered(self):
        """The watcher says that a host is registered."""
        try:
            return self.has_owner(WATCHER) and self._get(
                WATCHER, WATCHER_PATH, WATCHER, "IsStatusNotifierHostRegistered"
            )
        except dbus.DBusException:
            return False

    def host_names(self):
        """The bus names of StatusNotifierItem hosts that have an owner."""
        return sorted(str(name) for name in self.bus.list_names() if name.startswith(HOST_PREFIX))

    def items(self):
        """The registered items; watchers list them as "service/path" or "service"."""
        try:
            if not self.has_owner(WATCHER):
                return []
            entries = self._get(WATCHER, WATCHER_PATH, WATCHER, "RegisteredStatusNotifierItems")
        except dbus.DBusException:
            return []  # the watcher went away meanwhile
        items = []
        for entry in entries:
            service, slash, path = entry.partition("/")
            items.append(SniItem(service, "/" + path if slash else "/StatusNotifierItem"))
        return items

    def pid_of(self, item):
        """The process that owns the item's connection (None once it is gone)."""
        try:
            bus = self.bus.get_object(dbus.BUS_DAEMON_NAME, dbus.BUS_DAEMON_PATH)
            return int(
                bus.GetConnectionUnixProcessID(item.service, dbus_interface=dbus.BUS_DAEMON_IFACE)
            )
        except dbus.DBusException:
            return None

    def items_of(self, pid):
        return [item for item in self.items() if self.pid_of(item) == pid]

    def wait_item(self, pid, timeout=10):
        """The one item of process pid, once it has registered."""
        return wait_for(
            f"the SNI item of process {pid}", lambda: (self.items_of(pid) or [None])[0], timeout
        )

    # --- an item and its menu ----------------------------------------------------

    def properties(self, item):
        """Every property of org.kde.StatusNotifierItem, by name."""
        proxy = self.bus.get_object(item.service, item.path, introspect=False)
        return _plain(proxy.GetAll(ITEM_INTERFACE, dbus_interface=PROPERTIES, timeout=TIMEOUT))

    def _menu(self, item):
        path = self._get(item.service, item.path, ITEM_INTERFACE, "Menu")
        return dbus.Interface(
            self.bus.get_object(item.service, path, introspect=False), MENU_INTERFACE
        )

    def menu_entries(self, item):
        """The menu's top-level entries, in menu order: [{"id", "label", ...}]."""
        # The whole tree (depth -1), every property (no names asked for).
        _, (_, _, children) = self._menu(item).GetLayout(
            0, -1, dbus.Array([], signature="s"), timeout=TIMEOUT
        )
        return [dict(_plain(properties), id=int(entry_id)) for entry_id, properties, _ in children]

    def context_menu(self, item, x, y):
        """What Plasma's tray sends on a right click at x, y on an item whose menu
        it does not draw."""
        proxy = self.bus.get_object(item.service, item.path, introspect=False)
        proxy.ContextMenu(
            dbus.Int32(x), dbus.Int32(y), dbus_interface=ITEM_INTERFACE, timeout=TIMEOUT
        )

    def menu_click(self, item, label):
        """Opens the menu as a host does (AboutToShow), then sends "clicked" to the
        entry labelled label: entries are found by label, not by id."""
        menu = self._menu(item)
        menu.AboutToShow(0, timeout=TIMEOUT)
        for entry in self.menu_entries(item):
            if entry.get("label", "").replace("_", "") == label:
                menu.Event(
                    entry["id"],
                    "clicked",
                    dbus.Int32(0, variant_level=1),
                    dbus.UInt32(int(time.time()) & 0xFFFFFFFF),
                    ignore_reply=True,
                )
                return
        raise Failure(f"the item's menu has no entry {label!r}")
