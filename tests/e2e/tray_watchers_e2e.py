#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra's tray icon end to end against StatusNotifierItem watchers that
misbehave, as buggy or unusual desktops do.

A watcher that never answers: "SysTray" minimises the window within a second,
and the program keeps taking keys. A watcher whose
introspection does not declare IsStatusNotifierHostRegistered while Get says
true: the window is never hidden behind nothing. A host that leaves, announced
by the watcher or, as on KDE, only by its bus name vanishing while the
watcher keeps saying true: the hidden window is back within a second. A host
that appears after a "SysTray" that found none, also where the watcher (as
KDE's kded6) says from the start that one is there: the first "SysTray"
minimises the window, the next one uses the host.
30,000 ContextMenu calls: the program lives, shows at most one menu, and
"Visualizza" gives the window back. A host of Cinnamon's kind, whose loss the
watcher tells only by PropertiesChanged: the hidden window is back within 2 s.
A watcher stopped (SIGSTOP) before "SysTray", and 200 bus connections a second
coming and going: the GUI thread answers a window manager's _NET_WM_PING
within PING_BOUND s throughout, and the window is not hidden behind nothing.
An accessibility bus that accepts and never answers: the window within 2 s,
and SIGTERM ends the program with its files whole.

Each scenario has its own X server, window manager and session bus, with the
watcher and host of tests/e2e/misbehaving_watcher.py (python3-dbus) on it and
no other tray. Screenshots land in OUT/e2e-screenshots/tray-watchers/.

Usage: tray_watchers_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       tray_watchers_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (tools missing, outside CI).
"""

import os
import signal
import socket
import subprocess
import sys
import threading
import time
from pathlib import Path

from desktop import wait_for, wait_steady
from harness import EndToEnd, main
from layout import LIRA_CHOSEN, MAIN_MENU, ST_DISPLAY, TRAY_MENU
from program import Kovra
from x_desktop import TOOLS as X_TOOLS, ping_window

# Debian's own python3, which has python3-dbus and python3-gi.
SYSTEM_PYTHON = "/usr/bin/python3"
WATCHER_SCRIPT = Path(__file__).resolve().parent / "misbehaving_watcher.py"
FLOOD = 30000
CHURN_SCRIPT = Path(__file__).resolve().parents[2] / "bench/bus_churn/churn.py"
# The longest a _NET_WM_PING may wait for the GUI thread's answer: well above
# a loaded machine's scheduling, far below a bus call's 25 s.
PING_BOUND = 0.5


class TrayWatchersTest(EndToEnd):
    NAME = "tray-watchers"
    TOOLS = X_TOOLS + [SYSTEM_PYTHON, "convert"]

    def scenarios(self):
        return [
            ("silent", self.silent),
            ("lying", self.lying),
            ("host-leaves", lambda: self.host_leaves("honest")),
            ("host-leaves-kde", lambda: self.host_leaves("kde")),
            ("host-later", lambda: self.host_later("honest")),
            ("host-later-kde", lambda: self.host_later("kde")),
            ("flood", self.flood),
            ("host-leaves-cinnamon", self.host_leaves_cinnamon),
            ("stopped-watcher", self.stopped_watcher),
            ("bus-churn", self.bus_churn),
            ("hung-accessibility-bus", self.hung_accessibility_bus),
        ]

    # --- steps shared by the scenarios ----------------------------------------

    def spawn(self, kind, ready):
        """Starts misbehaving_watcher.py KIND on the desktop's bus and waits for
        ready (a check of the bus)."""
        self.desktop.processes.spawn(
            kind, [SYSTEM_PYTHON, "-B", WATCHER_SCRIPT, kind], self.desktop.env
        )
        wait_for(f"the {kind} watcher or host", ready)

    def desktop_with(self, watcher, host):
        """An X desktop with no tray of its own, the given watcher and, if host,
        a host registered with it."""
        desktop = self.new_desktop("x", tray=None)
        self.spawn(
            watcher,
            desktop.sni.watcher_present if watcher == "silent" else desktop.sni.watcher_ready,
        )
        if host:
            self.start_host()
        return desktop

    def start_host(self):
        self.spawn("host", self.desktop.sni.host_registered)

    def start(self, name):
        kovra = Kovra(self, self.desktop, self.new_home(name, LIRA_CHOSEN))
        kovra.find_main()
        kovra.wait_activated()
        return kovra

    def state(self, kovra):
        """ "Normal", "Iconic" (minimised) or "Withdrawn" (hidden)."""
        return self.desktop.wm_state(kovra.main["id"])[0]

    def systray(self, kovra):
        """Chooses "SysTray"; gives the time the click was made."""
        kovra.open_menu(MAIN_MENU.index("SysTray"), MAIN_MENU)
        return time.monotonic()

    def check_minimised(self, kovra, clicked, within, what):
        wait_for(
            f"{what}: the window minimised",
            lambda: self.state(kovra) == "Iconic",
            timeout=within + 2,
        )
        took = time.monotonic() - clicked
        self.check(
            took <= within,
            f'{what}: "SysTray" minimises the window ' f"within {within} s ({took:.2f} s)",
        )

    def to_tray(self, kovra):
        """ "SysTray" with a host: the window hides, one item of the program
        registers; gives the item."""
        self.systray(kovra)
        wait_for("the main window to hide", lambda: not self.desktop.viewable(kovra.main["id"]))
        item = self.desktop.sni.wait_item(kovra.pid)
        wait_steady("one registered item", lambda: len(self.desktop.sni.items()), 1, settle=0.3)
        self.check(True, f'"SysTray" hides the window behind one item ({item})')
        return item

    def restore(self, kovra):
        """The user brings the window back as a task bar does."""
        self.desktop.activate(kovra.main["id"])
        kovra.settle_main("the window restored")

    def check_back(self, kovra, since, within, what):
        wait_for(
            f"{what}: the window back",
            lambda: self.desktop.viewable(kovra.main["id"]),
            timeout=within + 4,
        )
        took = time.monotonic() - since
        self.check(
            took <= within,
            f"{what}: the hidden window is back within {within} s " f"({took:.2f} s)",
        )

    def worst_ping(self, kovra, seconds):
        """The longest _NET_WM_PING round trip to the main window over the
        next seconds, pinged every 0.1 s."""
        worst = 0.0
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            took = ping_window(self.desktop.name, int(kovra.main["id"]), timeout=30)
            worst = max(worst, 30.0 if took is None else took)
            time.sleep(0.1)
        return worst

    def check_responsive(self, kovra, seconds, what):
        worst = self.worst_ping(kovra, seconds)
        self.check(
            worst <= PING_BOUND,
            f"{what}: the GUI thread answers every ping within {PING_BOUND} s "
            f"(worst {worst * 1000:.0f} ms)",
        )

    # --- the scenarios --------------------------------------------------------

    def silent(self):
        """A watcher that owns its name and never answers."""
        self.desktop_with("silent", host=False)
        kovra = self.start("silent")
        clicked = self.systray(kovra)
        self.check_minimised(kovra, clicked, 1.0, "a watcher that never answers")
        self.shot("minimised")
        # Keys still reach the program, and it repaints what they change.
        self.restore(kovra)
        typed = time.monotonic()
        self.desktop.type("5")
        wait_for(
            "the typed key on the display",
            lambda: kovra.text(kovra.main, ST_DISPLAY) == "5",
            timeout=5,
        )
        self.check(True, f"the program takes a key ({time.monotonic() - typed:.2f} s)")
        self.shot("typed")
        kovra.check_running("the end of the scenario")

    def lying(self):
        """A watcher whose introspection lacks the host property, while Get says true."""
        self.desktop_with("lying", host=False)
        kovra = self.start("lying")
        self.systray(kovra)
        # Two seconds for the icon to show; a window hidden behind nothing
        # would stay withdrawn after them.
        time.sleep(2.5)
        self.shot("after-systray")
        state = self.state(kovra)
        registered = self.desktop.sni.items_of(kovra.pid)
        self.check(
            state in ("Normal", "Iconic") or registered,
            f"the window is not hidden behind nothing ({state}, items {registered})",
        )

    def host_leaves(self, watcher):
        """The host leaves while the window is hidden: announced by the watcher,
        or (kde) only by its bus name vanishing."""
        self.desktop_with(watcher, host=True)
        kovra = self.start(f"leaves-{watcher}")
        self.to_tray(kovra)
        self.shot("hidden")
        stopped = time.monotonic()
        self.desktop.processes.stop("host")
        self.check_back(kovra, stopped, 1.0, f"the host leaves ({watcher} watcher)")
        if watcher == "kde":
            self.check(
                self.desktop.sni.host_registered(),
                "the watcher still says that a host is registered",
            )
        self.shot("back")

    def host_later(self, watcher):
        """A host that appears after a "SysTray" that found none: (kde) also
        while the watcher says from the start that one is registered."""
        self.desktop_with(watcher, host=False)
        kovra = self.start(f"host-later-{watcher}")
        clicked = self.systray(kovra)
        self.check_minimised(kovra, clicked, 1.0, f"no host ({watcher} watcher)")
        self.start_host()
        self.restore(kovra)
        item = self.to_tray(kovra)
        self.shot("in-tray")
        self.desktop.sni.menu_click(item, "Visualizza")
        kovra.settle_main('the window back after "Visualizza"')
        self.check(True, '"Visualizza" of the item gives the window back')

    def flood(self):
        """30,000 ContextMenu calls on the item."""
        desktop = self.desktop_with("honest", host=True)
        kovra = self.start("flood")
        item = self.to_tray(kovra)
        most = 0
        started = time.monotonic()
        for number in range(FLOOD):
            desktop.sni.context_menu(item, 100, 100)
            if number % 5000 == 0:
                most = max(most, len(kovra.windows("popup")))
        self.log(f"  {FLOOD} ContextMenu calls sent in {time.monotonic() - started:.1f} s")
        kovra.check_running("the flood of ContextMenu calls")
        popup = kovra.wait_window("the program's pop-up menu", "popup", timeout=30)
        # Every call has arrived once the item answers a property read again.
        wait_for("the item to answer", lambda: desktop.sni.properties(item), timeout=60)
        for _ in range(5):
            most = max(most, len(kovra.windows("popup")))
            time.sleep(0.2)
        self.shot("after-flood")
        self.check(most == 1, f"at most one menu during and after the flood ({most})")
        kovra.check_running("the end of the flood")
        self.check(True, f"the program is alive after {FLOOD} ContextMenu calls")
        kovra.click_popup(popup, TRAY_MENU.index("Visualizza"), len(TRAY_MENU))
        kovra.settle_main('the window back after "Visualizza"')
        self.check(True, '"Visualizza" gives the window back')
        self.shot("visualizza")

    def host_leaves_cinnamon(self):
        """A host that owns no name, whose loss the watcher announces only by
        PropertiesChanged, as Cinnamon's xapp-sn-watcher does."""
        self.desktop_with("cinnamon", host=False)
        self.spawn("nameless-host", self.desktop.sni.host_registered)
        kovra = self.start("leaves-cinnamon")
        self.to_tray(kovra)
        stopped = time.monotonic()
        self.desktop.processes.stop("nameless-host")
        self.check_back(kovra, stopped, 2.0, "the host leaves (Cinnamon's watcher)")
        self.shot("back")

    def stopped_watcher(self):
        """The watcher stops (SIGSTOP) with a host registered, then "SysTray"."""
        self.desktop_with("honest", host=True)
        kovra = self.start("stopped-watcher")
        watcher = self.desktop.processes.running["honest"]
        os.kill(watcher.pid, signal.SIGSTOP)
        try:
            self.systray(kovra)
            self.check_responsive(kovra, 3.0, "a stopped watcher")
            state = self.state(kovra)
            self.check(
                self.desktop.viewable(kovra.main["id"]) or state == "Iconic",
                f"the window is not hidden behind nothing ({state})",
            )
            self.shot("after-systray")
        finally:
            os.kill(watcher.pid, signal.SIGCONT)
        # The watcher answers again: it is not taken for none for good, and
        # the icon that waited for it registers.
        resumed = time.monotonic()
        item = self.desktop.sni.wait_item(kovra.pid)
        self.check(
            True,
            f"the watcher resumed, the icon registers ({item}, "
            f"{time.monotonic() - resumed:.2f} s)",
        )
        kovra.check_running("the end of the scenario")

    def bus_churn(self):
        """200 bus connections a second come and go on the session bus."""
        self.desktop_with("honest", host=True)
        kovra = self.start("bus-churn")
        churn = subprocess.Popen(
            [SYSTEM_PYTHON, "-B", CHURN_SCRIPT, self.desktop.bus_address, "200", "4"],
            stdout=subprocess.DEVNULL,
        )
        try:
            self.check_responsive(kovra, 3.0, "200 bus connections a second")
        finally:
            churn.wait(timeout=30)
        self.to_tray(kovra)

    def hung_accessibility_bus(self):
        """AT_SPI_BUS_ADDRESS names a socket that accepts and never answers."""
        self.new_desktop("x", tray=None)
        path = Path(self.desktop.runtime, "hung-a11y.socket")
        path.unlink(missing_ok=True)
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(str(path))
        listener.listen(16)
        accepted = []
        threading.Thread(
            target=lambda: accepted.extend(iter(listener.accept, None)), daemon=True
        ).start()
        try:
            started = time.monotonic()
            home = self.new_home("hung-a11y", LIRA_CHOSEN)
            kovra = Kovra(self, self.desktop, home, AT_SPI_BUS_ADDRESS=f"unix:path={path}")
            kovra.find_main()
            took = time.monotonic() - started
            self.check(took <= 2.0, f"the window appears within 2 s ({took:.2f} s)")
            kovra.wait_activated()
            settings = kovra.workdir / "money.vlt"
            before = settings.read_bytes()
            ended = time.monotonic()
            kovra.process.send_signal(signal.SIGTERM)
            status = kovra.wait_exit(timeout=10)
            self.check(
                status == 0 and time.monotonic() - ended <= 5,
                f"SIGTERM ends the program (status {status}, " f"{time.monotonic() - ended:.2f} s)",
            )
            self.check(settings.read_bytes() == before, "money.vlt is whole")
        finally:
            listener.close()


if __name__ == "__main__":
    sys.exit(main(TrayWatchersTest))
