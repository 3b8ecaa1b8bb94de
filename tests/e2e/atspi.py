# SPDX-License-Identifier: GPL-3.0-or-later
"""A program's accessibility tree, read over AT-SPI as a screen reader reads it.

The accessibility bus is started and enabled by the desktop before the program
starts (x_desktop.py): Qt asks once, at start, whether to expose its widgets.
walk() reads a window's objects into plain Node values, one property per call:
Properties.GetAll crashes Qt 6.4 programs (QTBUG-107897). Objects carry no
widget names over AT-SPI, so nodes are found by role and name.
"""

import dataclasses

import dbus_wire
from desktop import Failure, wait_for

ROOT_PATH = "/org/a11y/atspi/accessible/root"
REGISTRY = "org.a11y.atspi.Registry"
ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPERTIES = "org.freedesktop.DBus.Properties"

# AtspiStateType, in the bit order of GetState's answer.
STATE_NAMES = (
    "invalid",
    "active",
    "armed",
    "busy",
    "checked",
    "collapsed",
    "defunct",
    "editable",
    "enabled",
    "expandable",
    "expanded",
    "focusable",
    "focused",
    "has-tooltip",
    "horizontal",
    "iconified",
    "modal",
    "multi-line",
    "multiselectable",
    "opaque",
    "pressed",
    "resizable",
    "selectable",
    "selected",
    "sensitive",
    "showing",
    "single-line",
    "stale",
    "transient",
    "vertical",
    "visible",
    "manages-descendants",
    "indeterminate",
    "required",
    "truncated",
    "animated",
    "invalid-entry",
    "supports-autocompletion",
    "selectable-text",
    "is-default",
    "visited",
    "checkable",
    "has-popup",
    "read-only",
)

# AtspiRole by number, named as libatspi names them (and Orca, Accerciser,
# pyatspi show them); Qt's own GetRoleName says "graphic" for an image and
# "spin box" for a spin button.
ROLE_NAMES = (
    "invalid",
    "accelerator label",
    "alert",
    "animation",
    "arrow",
    "calendar",
    "canvas",
    "check box",
    "check menu item",
    "color chooser",
    "column header",
    "combo box",
    "date editor",
    "desktop icon",
    "desktop frame",
    "dial",
    "dialog",
    "directory pane",
    "drawing area",
    "file chooser",
    "filler",
    "focus traversable",
    "font chooser",
    "frame",
    "glass pane",
    "html container",
    "icon",
    "image",
    "internal frame",
    "label",
    "layered pane",
    "list",
    "list item",
    "menu",
    "menu bar",
    "menu item",
    "option pane",
    "page tab",
    "page tab list",
    "panel",
    "password text",
    "popup menu",
    "progress bar",
    "push button",
    "radio button",
    "radio menu item",
    "root pane",
    "row header",
    "scroll bar",
    "scroll pane",
    "separator",
    "slider",
    "spin button",
    "split pane",
    "status bar",
    "table",
    "table cell",
    "table column header",
    "table row header",
    "tearoff menu item",
    "terminal",
    "text",
    "toggle button",
    "tool bar",
    "tool tip",
    "tree",
    "tree table",
    "unknown",
    "viewport",
    "window",
    "extended",
    "header",
    "footer",
    "paragraph",
    "ruler",
    "application",
    "autocomplete",
    "editbar",
    "embedded",
    "entry",
    "chart",
    "caption",
    "document frame",
    "heading",
    "page",
    "section",
    "redundant object",
    "form",
    "link",
    "input method window",
    "table row",
    "tree item",
    "document spreadsheet",
    "document presentation",
    "document text",
    "document web",
    "document email",
    "comment",
    "list box",
    "grouping",
    "image map",
    "notification",
    "info bar",
    "level bar",
    "title bar",
    "block quote",
    "audio",
    "video",
    "definition",
    "article",
    "landmark",
    "log",
    "marquee",
    "math",
    "rating",
    "timer",
    "static",
    "math fraction",
    "math root",
    "subscript",
    "superscript",
    "description list",
    "description term",
    "description value",
    "footnote",
    "content deletion",
    "content insertion",
    "mark",
    "suggestion",
    "push button menu",
)

# AtspiRelationType by number.
RELATION_NAMES = (
    "null",
    "label-for",
    "labelled-by",
    "controller-for",
    "controlled-by",
    "member-of",
    "tooltip-for",
    "node-child-of",
    "node-parent-of",
    "extended",
    "flows-to",
    "flows-from",
    "subwindow-of",
    "embeds",
    "embedded-by",
    "popup-for",
    "parent-window-of",
    "description-for",
    "described-by",
    "details",
    "details-for",
    "error-message",
    "error-for",
)


class AtspiError(Failure):
    """The tree lacks what was looked for, or holds too much."""


def start_accessibility_bus(session_address):
    """Starts the accessibility bus (D-Bus activation of at-spi-bus-launcher on
    the session bus), turns it on as a desktop does when a screen reader runs,
    and gives a connection to it (dbus_wire.Connection)."""
    session = dbus_wire.Connection(session_address, timeout=10)
    try:
        address = session.call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress")[0]
        session.call(
            "org.a11y.Bus",
            "/org/a11y/bus",
            PROPERTIES,
            "Set",
            "ssv",
            "org.a11y.Status",
            "IsEnabled",
            ("b", True),
        )
    finally:
        session.close()
    return dbus_wire.Connection(address)


@dataclasses.dataclass
class Node:
    """One accessible object as plain data, with the objects below it."""

    path: str
    role: str = ""  # the libatspi name of its role number
    name: str = ""
    description: str = ""
    states: frozenset = frozenset()
    relations: dict = dataclasses.field(default_factory=dict)  # name -> [path]
    text: str = None  # the Text interface's content; None without that interface
    actions: list = dataclasses.field(default_factory=list)
    extents: tuple = None  # (x, y, width, height) on the screen
    children: list = dataclasses.field(default_factory=list)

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


def _states(bits):
    """The names of the states set in GetState's answer (two 32-bit words)."""
    return frozenset(
        STATE_NAMES[number] if number < len(STATE_NAMES) else f"state{number}"
        for word, value in enumerate(bits)
        for bit in range(32)
        if value & (1 << bit)
        for number in [word * 32 + bit]
    )


class Application:
    """A program registered on the accessibility bus."""

    def __init__(self, bus, bus_name):
        self.bus = bus
        self.bus_name = bus_name

    @classmethod
    def wait(cls, bus, name, timeout=15):
        """The registered program named name (its binary's name, for Qt), once
        it shows a window."""

        def registered():
            for bus_name, _ in bus.call(REGISTRY, ROOT_PATH, ACCESSIBLE, "GetChildren")[0]:
                try:
                    app = cls(bus, bus_name)
                    if app._get(ROOT_PATH, "Name") == name and app._children(ROOT_PATH):
                        return app
                except dbus_wire.DBusError:
                    pass  # a program that is going away
            return None

        return wait_for(f"{name} on the accessibility bus", registered, timeout)

    def _call(self, path, interface, method, signature="", *arguments):
        return self.bus.call(self.bus_name, path, interface, method, signature, *arguments)

    def _get(self, path, name, interface=ACCESSIBLE):
        return self.bus.get(self.bus_name, path, interface, name)

    def _children(self, path):
        return [child_path for _, child_path in self._call(path, ACCESSIBLE, "GetChildren")[0]]

    def read(self, path):
        """One object's own data, without its children."""
        node = Node(path, name=self._get(path, "Name"), description=self._get(path, "Description"))
        role = self._call(path, ACCESSIBLE, "GetRole")[0]
        node.role = ROLE_NAMES[role] if role < len(ROLE_NAMES) else f"role{role}"
        node.states = _states(self._call(path, ACCESSIBLE, "GetState")[0])
        for kind, targets in self._call(path, ACCESSIBLE, "GetRelationSet")[0]:
            name = RELATION_NAMES[kind] if kind < len(RELATION_NAMES) else f"relation{kind}"
            node.relations[name] = [target_path for _, target_path in targets]
        interfaces = self._call(path, ACCESSIBLE, "GetInterfaces")[0]
        if "org.a11y.atspi.Text" in interfaces:
            node.text = self._call(path, "org.a11y.atspi.Text", "GetText", "ii", 0, -1)[0]
        if "org.a11y.atspi.Action" in interfaces:
            node.actions = [
                action[0] for action in self._call(path, "org.a11y.atspi.Action", "GetActions")[0]
            ]
        if "org.a11y.atspi.Component" in interfaces:
            node.extents = tuple(
                self._call(path, "org.a11y.atspi.Component", "GetExtents", "u", 0)[0]
            )  # 0: screen coordinates
        return node

    def walk(self, path, limit=1000):
        """The tree of the object at path and all below it, read in full."""
        count = 0

        def visit(current):
            nonlocal count
            count += 1
            if count > limit:
                raise AtspiError(f"more than {limit} objects below {path}")
            node = self.read(current)
            node.children = [visit(child) for child in self._children(current)]
            return node

        return visit(path)

    def window(self, name, role, timeout=10):
        """The tree of the program's top-level window of that role and name, once it shows."""

        def shown():
            for path in self._children(ROOT_PATH):
                if self._get(path, "Name") == name:
                    node = self.walk(path)
                    if node.role == role and "showing" in node.states:
                        return node
            return None

        return wait_for(f'the {role} "{name}" on the accessibility bus', shown, timeout)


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
