#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""StatusNotifierItem watchers and a host that behave as buggy or unusual
desktops do, on python3-dbus (Debian's python3-dbus and python3-gi), for the
end-to-end tests. Run with Debian's own python3, which has those modules.

    misbehaving_watcher.py silent    owns the watcher's name and never answers
    misbehaving_watcher.py lying     answers, says a host is registered, but its
                                     introspection does not declare that property
    misbehaving_watcher.py honest    a watcher as the protocol describes it: a
                                     host leaving unregisters and is announced
    misbehaving_watcher.py kde       as KDE's, in its daemon kded6 (whose name
                                     it owns too): it says a host is registered
                                     from the start, whether one is or not
    misbehaving_watcher.py cinnamon  as Cinnamon's xapp-sn-watcher: a host
                                     leaving is announced only by
                                     PropertiesChanged of the host property
    misbehaving_watcher.py host      a host: owns org.kde.StatusNotifierHost-PID
                                     and registers with the watcher
    misbehaving_watcher.py nameless-host
                                     a host that owns no name (Cinnamon's) and
                                     registers with the watcher

Each runs until it is stopped.
"""

import os
import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
PROPERTIES = "org.freedesktop.DBus.Properties"
HOST_PROPERTY = "IsStatusNotifierHostRegistered"
DECLARED = f"""
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="{HOST_PROPERTY}" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>"""


class Watcher(dbus.service.Object):
    def __init__(self, bus, declares, forgets_hosts, claims_host=False, by_properties=False):
        super().__init__(bus, WATCHER_PATH)
        self.by_properties = by_properties
        self.bus = bus
        self.declares = declares
        self.forgets_hosts = forgets_hosts
        self.claims_host = claims_host
        self.items = {}  # entry: owner's unique name
        self.hosts = {}  # host's name: owner's unique name
        bus.add_signal_receiver(
            self.owner_changed,
            "NameOwnerChanged",
            "org.freedesktop.DBus",
            "org.freedesktop.DBus",
            "/org/freedesktop/DBus",
        )

    def owner_changed(self, name, old, new):
        if new:
            return
        for entry, owner in list(self.items.items()):
            if owner == name:
                del self.items[entry]
                self.StatusNotifierItemUnregistered(entry)
        if self.forgets_hosts:
            for host, owner in list(self.hosts.items()):
                if name in (host, owner):
                    del self.hosts[host]
                    if self.by_properties:
                        self.PropertiesChanged(
                            WATCHER, {HOST_PROPERTY: dbus.Boolean(bool(self.hosts))}, []
                        )
                    else:
                        self.StatusNotifierHostUnregistered()

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        entry = sender + service if service.startswith("/") else service
        self.items[entry] = sender
        self.StatusNotifierItemRegistered(entry)

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierHost(self, service, sender=None):
        self.hosts[service] = sender
        self.StatusNotifierHostRegistered()

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, entry):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, entry):
        pass

    @dbus.service.signal(WATCHER)
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.signal(WATCHER)
    def StatusNotifierHostUnregistered(self):
        pass

    def values(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            HOST_PROPERTY: dbus.Boolean(self.claims_host or bool(self.hosts)),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.values()[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.values()

    @dbus.service.method(
        dbus.INTROSPECTABLE_IFACE,
        out_signature="s",
        path_keyword="object_path",
        connection_keyword="connection",
    )
    def Introspect(self, object_path, connection):
        # python3-dbus declares methods and signals only; a true watcher adds
        # its properties, the lying one leaves them out.
        xml = super().Introspect(object_path, connection)
        if self.declares:
            opening = f'<interface name="{WATCHER}">'
            xml = xml.replace(opening, opening + DECLARED, 1)
        return xml


def main(kind):
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    if kind == "silent":
        # The name is owned, and no message is ever read.
        bus.request_name(WATCHER)
        while True:
            signal.pause()
    keep = []
    if kind in ("host", "nameless-host"):
        name = bus.get_unique_name()
        if kind == "host":
            name = f"org.kde.StatusNotifierHost-{os.getpid()}"
            keep.append(dbus.service.BusName(name, bus))
        bus.call_blocking(WATCHER, WATCHER_PATH, WATCHER, "RegisterStatusNotifierHost", "s", [name])
    else:
        kde = kind == "kde"
        keep.append(
            Watcher(
                bus,
                declares=kind != "lying",
                forgets_hosts=not kde,
                claims_host=kde,
                by_properties=kind == "cinnamon",
            )
        )
        if kde:
            keep.append(dbus.service.BusName("org.kde.kded6", bus))
        if kind == "lying":
            # A host is registered from the start.
            keep[0].hosts["org.kde.StatusNotifierHost-0"] = ""
        keep.append(dbus.service.BusName(WATCHER, bus))
    GLib.MainLoop().run()


if __name__ == "__main__":
    main(sys.argv[1])
