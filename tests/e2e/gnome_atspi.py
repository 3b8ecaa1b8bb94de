# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints, as JSON, the showing accessibles of GNOME Shell on the accessibility
bus of the session bus in DBUS_SESSION_BUS_ADDRESS: name, role, x, y, w, h
(screen coordinates). A process of its own per query: pyatspi binds to one
session bus for the life of a process, and each test desktop has its own."""

import json
import sys

import pyatspi


def showing(accessible):
    try:
        return accessible.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:  # gone meanwhile
        return False


def label_of(item):
    """The text of the label a shell menu item shows: the item itself has no name."""
    for child in item:
        if child is not None and child.getRoleName() == "label" and child.name:
            return child.name
    return ""


def walk(accessible, found, depth=0):
    if depth > 40:
        return
    for child in accessible:
        if child is None or not showing(child):
            continue
        try:
            x, y, w, h = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        except NotImplementedError:
            x = y = w = h = 0
        role = child.getRoleName()
        name = child.name or (label_of(child) if role == "menu item" else "")
        found.append({"name": name, "role": role, "x": x, "y": y, "w": w, "h": h})
        walk(child, found, depth + 1)


def main():
    found = []
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == "gnome-shell":
            walk(application, found)
    json.dump(found, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
