# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints, as JSON, the top-level windows of one program on an accessibility
bus, each with every object below it, as a screen reader reads them (pyatspi).

Run as `python3 atspi_tree.py PROGRAM [--showing] [--places]`, with
AT_SPI_BUS_ADDRESS naming the bus; prints null while no program of that name
shows a window. --showing reads only the objects that show, and what shows
below them: for a desktop shell, whose hidden objects are many. --places reads
of each object only what a driver needs to click it (role, name, states,
extents), in fewer calls. libatspi keeps
one connection and a cache of objects for the life of its process, so each
reading runs in a process of its own (accessibility.py starts it): every
desktop of a test has its own accessibility bus.
"""

import json
import sys

import pyatspi
from gi.repository import Atspi, GLib

LIMIT = 1000  # objects in one program's windows, at most

# Newer libatspi (Debian unstable) names some roles anew, a push button as a
# "button": the tests use the names of Debian 12 and 13 on every release.
ROLE_NAMES = {Atspi.Role.PUSH_BUTTON: "push button"}


def _nick(value):
    return value.value_nick


def read(accessible, places):
    """One object's own data, as accessibility.Node takes it (only its role,
    name, states and extents if places)."""
    node = {
        "path": accessible.path,
        "role": ROLE_NAMES.get(accessible.getRole(), Atspi.role_get_name(accessible.getRole())),
        "name": accessible.name or "",
        "states": sorted(_nick(state) for state in accessible.getState().getStates()),
    }
    interfaces = accessible.get_interfaces()
    if places:
        if "Component" in interfaces:
            node["extents"] = _extents(accessible)
        return node
    node["description"] = accessible.description or ""
    node["relations"] = {
        _nick(relation.getRelationType()): [
            relation.getTarget(i).path for i in range(relation.getNTargets())
        ]
        for relation in accessible.getRelationSet()
    }
    if "Text" in interfaces:
        node["text"] = accessible.queryText().getText(0, -1)
    if "Action" in interfaces:
        action = accessible.queryAction()
        node["actions"] = [action.getName(i) for i in range(action.nActions)]
    if "Component" in interfaces:
        node["extents"] = _extents(accessible)
    return node


def _extents(accessible):
    extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return [extents.x, extents.y, extents.width, extents.height]


def shown(accessible, showing):
    return accessible is not None and (
        not showing or accessible.getState().contains(pyatspi.STATE_SHOWING)
    )


def walk(accessible, count, showing, places):
    """The tree of accessible and all below it (that shows, if showing; read
    as read() does); count holds the objects read so far."""
    count[0] += 1
    if count[0] > LIMIT:
        raise SystemExit(f"more than {LIMIT} objects in the program's windows")
    node = read(accessible, places)
    node["children"] = [
        walk(child, count, showing, places) for child in accessible if shown(child, showing)
    ]
    return node


def windows(program, showing=False, places=False):
    """The trees of the windows of the registered program named program, or
    None while it has none (not started yet, or going away)."""
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.name == program and app.childCount > 0:
                count = [0]
                return [
                    walk(window, count, showing, places) for window in app if shown(window, showing)
                ]
        except GLib.Error:  # a program that is going away answers with an error
            continue
    return None


if __name__ == "__main__":
    flags = sys.argv[2:]
    print(json.dumps(windows(sys.argv[1], "--showing" in flags, "--places" in flags)))
