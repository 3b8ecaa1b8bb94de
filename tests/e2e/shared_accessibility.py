#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The accessibility bus's service (org.a11y.Bus) on a session bus, for an
accessibility bus that runs elsewhere: GetAddress gives its address, and
org.a11y.Status says it is on, as at-spi-bus-launcher says of the bus it
starts. A program on a session bus of its own finds the desktop's
accessibility bus through it, as Qt 6.4 finds one only there. Run with
Debian's own python3 (python3-dbus, python3-gi) on the session bus of
DBUS_SESSION_BUS_ADDRESS, until it is stopped.

Usage: shared_accessibility.py ADDRESS
"""

import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.a11y.Bus"
PATH = "/org/a11y/bus"
STATUS = "org.a11y.Status"


class AccessibilityBus(dbus.service.Object):
    """The service, with its bus name, which it owns while it lives."""

    def __init__(self, address):
        super().__init__(dbus.service.BusName(NAME, dbus.SessionBus()), PATH)
        self.address = address

    @dbus.service.method(NAME, out_signature="s")
    def GetAddress(self):
        return self.address

    @staticmethod
    def values():
        return {"IsEnabled": dbus.Boolean(True), "ScreenReaderEnabled": dbus.Boolean(False)}

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.values()[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.values() if interface == STATUS else {}

    def serve(self):
        GLib.MainLoop().run()


if __name__ == "__main__":
    DBusGMainLoop(set_as_default=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    AccessibilityBus(sys.argv[1]).serve()
