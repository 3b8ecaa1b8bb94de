#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Connections coming and going on a bus: RATE a second for SECONDS, each one
connecting, saying Hello (its unique name appears) and closing (it vanishes).

Usage: churn.py ADDRESS RATE SECONDS    (Debian's python3 with python3-dbus)
"""

import sys
import time

import dbus


def main(address, rate, seconds):
    started = time.monotonic()
    made = 0
    while time.monotonic() - started < seconds:
        connection = dbus.bus.BusConnection(address)
        connection.close()
        made += 1
        pause = started + made / rate - time.monotonic()
        if pause > 0:
            time.sleep(pause)
    print(f"{made} connections in {time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    main(sys.argv[1], float(sys.argv[2]), float(sys.argv[3]))
