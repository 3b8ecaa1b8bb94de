# SPDX-License-Identifier: GPL-3.0-or-later
"""A program's accessibility tree, read over AT-SPI as a screen reader reads it.

The accessibility bus is started and enabled by the desktop before the program
starts (x_desktop.py): Qt asks once, at start, whether to expose its widgets.
Trees are read by pyatspi in a process of its own per reading (atspi_tree.py)
into plain Node values. Objects carry no widget names over AT-SPI, so nodes
are found by role and name.
"""

import dataclasses
import json
import os
import subprocess
import sys

import dbus

from desktop import Failure, wait_for

READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_tree.py")


class AtspiError(Failure):
    """The tree lacks what was looked for, or holds too much."""


# What start_accessibility_bus() starts, on every desktop of the tests.
TOOLS = ["/usr/libexec/at-spi-bus-launcher"]


def start_accessibility_bus(session_address, turn_on=True):
    """Starts the accessibility bus (D-Bus activation of at-spi-bus-launcher on
    the session bus), turns it on as a desktop does when a screen reader runs
    (unless turn_on is false: a screen reader started later turns it on), and
    gives its address."""
    session = dbus.bus.BusConnection(session_address)
    try:
        bus = session.get_object("org.a11y.Bus", "/org/a11y/bus")
        address = str(bus.GetAddress(dbus_interface="org.a11y.Bus", timeout=10))
        if turn_on:
            bus.Set(
                "org.a11y.Status",
                "IsEnabled",
                dbus.Boolean(True, variant_level=1),
                dbus_interface=dbus.PROPERTIES_IFACE,
                timeout=10,
            )
    except dbus.DBusException as error:
        raise AtspiError(f"the accessibility bus does not start: {error}") from error
    finally:
        session.close()
    return address


def accessibility_on(session_address):
    """Whether the accessibility bus is on, as toolkits ask at start: the
    org.a11y.Status properties IsEnabled or ScreenReaderEnabled."""
    session = dbus.bus.BusConnection(session_address)
    try:
        bus = session.get_object("org.a11y.Bus", "/org/a11y/bus")
        status = bus.GetAll("org.a11y.Status", dbus_interface=dbus.PROPERTIES_IFACE, timeout=10)
    except dbus.DBusException as error:
        raise AtspiError(f"the accessibility bus's status cannot be read: {error}") from error
    finally:
        session.close()
    return bool(status.get("IsEnabled") or status.get("ScreenReaderEnabled"))


@dataclasses.dataclass
class Node:
    """One accessible object as plain data, with the objects below it."""

    path: str
    role: str = ""  # libatspi's name of its role
    name: str = ""
    description: str = ""
    states: frozenset = frozenset()
    relations: dict = dataclasses.field(default_factory=dict)  # name -> [path]
    text: str = None  # the Text interface's content; None without that interface
    actions: list = dataclasses.field(default_factory=list)
    extents: tuple = None  # (x, y, width, height) on the screen
    children: list = dataclasses.field(default_factory=list)

    @classmethod
    def from_json(cls, data):
        return cls(
            **dict(
                data,
                states=frozenset(data["states"]),
                extents=tuple(data["extents"]) if "extents" in data else None,
                children=[cls.from_json(child) for child in data["children"]],
            )
        )

    def __iter__(self):
        """This node and all below it, depth first."""
        yield self
        for child in self.children:
            yield from child

    def __str__(self):
        extra = [f"text={self.text!r}"] if self.text is not None else []
        extra += [f"actions={self.actions}"] if self.actions else []
        return f"[{self.role}] {self.name!r} {' '.join(extra)}".rstrip()

    def outline(self, depth=0):
        """A readable indented dump, one line per object, for the test's log."""
        return "\n".join(
            [f"{'  ' * depth}{self}"] + [child.outline(depth + 1) for child in self.children]
        )


class Application:
    """A program registered on the accessibility bus at address."""

    def __init__(self, address, name):
        self.address = address
        self.name = name

    @classmethod
    def wait(cls, address, name, timeout=15):
        """The registered program named name (its binary's name, for Qt), once
        it shows a window."""
        app = cls(address, name)
        wait_for(f"{name} on the accessibility bus", app.windows, timeout)
        return app

    def windows(self, showing=False, places=False):
        """The trees of the program's top-level windows (only what shows, if
        showing; only the objects' roles, names, states and extents, if
        places); None while it has none."""
        env = dict(os.environ, AT_SPI_BUS_ADDRESS=self.address)
        reading = subprocess.run(
            [
                sys.executable,
                "-B",
                READER,
                self.name,
                *(["--showing"] if showing else []),
                *(["--places"] if places else []),
            ],
            env=env,
            capture_output=True,
            text=True,
            timeout=30,
        )
        if reading.returncode != 0:
            raise AtspiError(f"reading the accessibility tree failed: {reading.stderr.strip()}")
        trees = json.loads(reading.stdout)
        return None if trees is None else [Node.from_json(tree) for tree in trees]

    def window(self, name, role=None, timeout=10, showing=False, places=False):
        """The tree of the program's top-level window of that name (and role,
        unless None), once it shows; read as windows() reads."""

        def shown():
            for tree in self.windows(showing, places) or []:
                if tree.name == name and role in (None, tree.role) and "showing" in tree.states:
                    return tree
            return None

        return wait_for(f'the window "{name}" on the accessibility bus', shown, timeout)


def find(tree, role=None, name=None):
    """The nodes of the tree of that role and name (either may be left out)."""
    return [
        node
        for node in tree
        if (role is None or node.role == role) and (name is None or node.name == name)
    ]


def find_one(tree, role=None, name=None):
    found = find(tree, role, name)
    if len(found) != 1:
        raise AtspiError(f"{len(found)} objects of role {role!r} named {name!r}, not one")
    return found[0]
