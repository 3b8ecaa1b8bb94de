# SPDX-License-Identifier: GPL-3.0-or-later
"""The frame of every end-to-end test: installing the build, a folder per
test, screenshots of each step, scenarios that clean up after themselves, the
report and the exit status (0 passed, 1 failed, 77 skipped). No process
that a scenario started outlives it: the test is the subreaper of all it
starts, and a process still in its tree when a scenario has ended fails the
scenario (and is killed).

A test derives from EndToEnd, names its TOOLS and its scenarios, and calls
main(TestClass). Screenshots land in OUT/e2e-screenshots/NAME/NN-step.png, the
test's scratch files and logs in OUT/e2e-run/NAME/.
"""

import argparse
import ctypes
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time
import traceback
from pathlib import Path

from desktop import Failure, descendants, wait_steady
from layout import DEFAULT_RATE_LINES, TITLE, TOOL_TIP, TRAY_MENU, rates_file
from screen import changed_box, words_in
from sway_desktop import SwayDesktop
from x_desktop import XDesktop

SKIP = 77
# prctl(PR_SET_CHILD_SUBREAPER): the orphans of the test's descendants become
# the test's children instead of init's, so that none leaves the test's tree.
PR_SET_CHILD_SUBREAPER = 36
# How long the processes of a scenario may take to end after it stopped them.
ENDING = 5.0


def become_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def left_after(seconds):
    """The test's live descendants (desktop.descendants()) with their command
    lines, once there are none or seconds have passed."""
    deadline = time.monotonic() + seconds
    while (left := descendants()) and time.monotonic() < deadline:
        time.sleep(0.1)
    return {pid: command_line(pid) for pid in left}


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except (FileNotFoundError, ProcessLookupError):
        return "?"


def snapshot(path):
    """A file's bytes and modification time, to tell that nothing wrote it."""
    return path.read_bytes(), path.stat().st_mtime_ns


class Stop(BaseException):
    """Raised by the signal handler so that every clean-up runs."""


class EndToEnd:
    NAME = None
    TOOLS = []
    # The desktop shell under test (programs, folders): installed only where the
    # real shells are tested (scripts/shell-deps.txt), so the test is skipped
    # without it, in CI too.
    SHELL = []

    def __init__(self, args):
        self.out = Path(args.out).resolve()
        self.shots = self.out / "e2e-screenshots" / self.NAME
        self.area = self.out / "e2e-run" / self.NAME
        self.logs = self.area / "logs"
        self.installed = args.installed is not None
        self.prefix = Path(args.installed) if self.installed else self.area / "prefix"
        self.cmake = args.cmake
        self.build_dir = args.build_dir
        self.passed = 0
        self.failed = 0
        self.runs = []
        self.desktops = []
        self.desktop = None
        self.step = 0
        self.scenario_name = None
        self.desktop_command = None

    @staticmethod
    def log(text):
        print(text, flush=True)

    # --- the report -----------------------------------------------------------

    def check(self, condition, what):
        if condition:
            self.passed += 1
            self.log(f"  ok: {what}")
        else:
            self.failed += 1
            self.log(f"  FAIL: {what}")
        return condition

    def require(self, condition, what):
        """A check whose failure makes the rest of the scenario meaningless."""
        if not self.check(condition, what):
            raise Failure(what)

    def check_one_item(self, sni, kovra, step, shell_items=False):
        """After "SysTray" on a StatusNotifierItem tray: exactly one item is
        registered, the program's, with its title, tool tip and menu (a
        screenshot named step); gives the item. A shell with items of its own
        (shell_items) must have exactly one of the program's."""
        item = sni.wait_item(kovra.pid)
        count = (
            (lambda: len(sni.items_of(kovra.pid))) if shell_items else (lambda: len(sni.items()))
        )
        wait_steady("one registered item", count, 1, settle=0.3)
        self.check(True, f'"SysTray" registers exactly one item ({item})')
        self.check_sni_item(sni, item)
        self.shot(step)
        return item

    def check_item_title(self, properties):
        """The item's title and tool tip among its properties."""
        tip = properties.get("ToolTip") or ["", [], "", ""]
        self.check(
            properties.get("Title") == TITLE and tip[2] == TOOL_TIP,
            f'the item\'s title is "{TITLE}" and its tool tip "{TOOL_TIP}" '
            f"({properties.get('Title')!r}, {tip[2]!r})",
        )

    def check_sni_item(self, sni, item):
        """The item's title, tool tip and menu, as a StatusNotifierItem host reads them."""
        properties = sni.properties(item)
        self.check_item_title(properties)
        self.require(
            properties.get("Menu") not in (None, "", "/", "/NO_DBUSMENU"),
            f"the item exports a menu ({properties.get('Menu')!r})",
        )
        entries = sni.menu_entries(item)
        self.check(
            [e.get("label") for e in entries] == TRAY_MENU
            and all(e.get("enabled", True) and e.get("visible", True) for e in entries),
            f'its menu is "Visualizza", "Chiudi" ({entries})',
        )

    def check_ended(self, kovra, command, step):
        """The program ends, with status 0, after command (as the checks name it);
        a screenshot named step follows."""
        status = kovra.wait_exit()
        self.shot(step)
        self.check(status == 0, f"{command} ends the program with status 0 (got {status})")

    def check_table_saved(self, kovra, rate, settings, ended_by='"Chiudi"'):
        """After the program ended (by "Chiudi", or as ended_by says) with the
        currency table open and the Lira's rate edited to rate: the table saved
        its rates, and money.vlt is as settings (a snapshot) says."""
        rates = (kovra.workdir / "nazioni.vlt").read_bytes()
        self.check(
            rates == rates_file([rate] + DEFAULT_RATE_LINES[1:]),
            f"the table ended by {ended_by} saved its rates ({rates!r})",
        )
        self.check(
            snapshot(kovra.workdir / "money.vlt") == settings,
            f"{ended_by} leaves money.vlt untouched",
        )

    def menu_on_screen(self, box):
        """The icon's menu as box of the screen shows it, drawn by a tray host or
        by the program: each entry's label and the point at its centre, in menu
        order; None until every entry shows."""
        return self.menu_in(self.scratch_shot(), box)

    def menu_drawn_since(self, before):
        """The icon's menu that a host drew since the screenshot before, read
        from a crop around what changed on the screen, as menu_on_screen gives it."""
        shot = self.scratch_shot()
        box = changed_box(before, shot)
        return self.menu_in(shot, box) if box else None

    @staticmethod
    def menu_in(shot, box):
        entries = {word: point for word, point in words_in(shot, box) if word in TRAY_MENU}
        return entries if len(entries) == len(TRAY_MENU) else None

    # --- folders and screenshots ----------------------------------------------

    def shot(self, name):
        self.step += 1
        prefix = f"{self.scenario_name}-" if self.scenario_name else ""
        path = self.shots / f"{self.step:02d}-{prefix}{name}.png"
        self.desktop.screenshot(path)
        return path

    def scratch_shot(self):
        """A screenshot to measure, not to keep."""
        return self.desktop.screenshot(self.area / "probe.png")

    def new_home(self, name, files=None):
        """A fresh home folder, each scenario's own; files (name: bytes) are put
        in the program's working directory there beforehand."""
        home = self.area / f"home-{name}"
        shutil.rmtree(home, ignore_errors=True)
        home.mkdir(parents=True)
        if files:
            workdir = home / ".local/share/kovra"
            workdir.mkdir(parents=True)
            for file_name, data in files.items():
                (workdir / file_name).write_bytes(data)
        return home

    def new_desktop(self, kind, **options):
        """An X desktop (kind "x"), a headless sway desktop (kind "sway") or a
        desktop of the class kind, with its logs in a folder named after the
        scenario."""
        workdir = self.area / f"desktop-{self.scenario_name}-{len(self.desktops) + 1}"
        kind = {"x": XDesktop, "sway": SwayDesktop}.get(kind, kind)
        self.desktop = kind(workdir, **options)
        self.desktops.append(self.desktop)
        return self.desktop

    def close_all(self):
        for run in self.runs:
            run.close()
        for desktop in self.desktops:
            desktop.stop()
        self.desktops = []
        self.desktop = None

    def check_nothing_left(self, what):
        """Fails what (a scenario, the test) if a process it started outlives
        it, and kills what is left, so that the next scenario and the machine
        start clean."""
        left = left_after(ENDING)
        self.check(
            not left,
            f"{what} leaves no process running"
            + "".join(f"\n    {pid}: {command}" for pid, command in left.items()),
        )
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        left_after(ENDING)

    def install(self):
        shutil.rmtree(self.area, ignore_errors=True)
        shutil.rmtree(self.shots, ignore_errors=True)
        self.shots.mkdir(parents=True)
        self.logs.mkdir(parents=True)
        if not self.installed:
            subprocess.run(
                [self.cmake, "--install", self.build_dir, "--prefix", str(self.prefix)],
                check=True,
                capture_output=True,
                timeout=120,
            )
        entry = (self.prefix / "share/applications/kovra.desktop").read_text()
        exec_line = re.search(r"^Exec=(.*)$", entry, re.M).group(1)
        # Field codes (%f, %u, ...) stand for files the menu would pass: none here.
        self.desktop_command = [a for a in shlex.split(exec_line) if not re.fullmatch(r"%.", a)]
        self.log(
            f"installed in {self.prefix}; desktop entry runs " f"{shlex.join(self.desktop_command)}"
        )

    # --- scenarios ------------------------------------------------------------

    def scenarios(self):
        """(name, function) of each scenario, run in this order."""
        raise NotImplementedError

    def run_scenario(self, name, function):
        """Runs one scenario; a failure ends that scenario only. Whatever it
        started is stopped when it ends."""
        self.scenario_name = name
        started = time.monotonic()
        self.log(f"scenario {name}")
        try:
            function()
        except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
            self.check(False, f"{name}: {error}")
            self.report_failure()
        except Exception:  # a fault of the test itself: the other scenarios still run
            self.check(False, f"{name}: {traceback.format_exc()}")
            self.report_failure()
        finally:
            self.close_all()
            self.check_nothing_left(f"the scenario {name}")
            self.log(f"  ({name}: {time.monotonic() - started:.1f} s)")
            self.scenario_name = None

    def report_failure(self):
        if self.desktop is None:
            return
        try:
            self.shot("FAILED")
            for run in self.runs:
                if not run.ended():
                    self.log(f"  {run.describe()}")
        except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired):
            pass

    def run(self):
        self.install()
        for name, function in self.scenarios():
            self.run_scenario(name, function)


def main(test_class):
    parser = argparse.ArgumentParser(description=sys.modules["__main__"].__doc__.splitlines()[0])
    parser.add_argument("--cmake")
    parser.add_argument("--build-dir")
    parser.add_argument("--installed", help="test this install prefix instead of installing")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    if args.installed is None and (args.cmake is None or args.build_dir is None):
        parser.error("give --cmake and --build-dir, or --installed")

    log = EndToEnd.log
    absent = [
        part for part in test_class.SHELL if shutil.which(part) is None and not os.path.isdir(part)
    ]
    if absent:
        log(f"SKIP: not installed: {' '.join(absent)} (scripts/shell-deps.txt)")
        return SKIP
    missing = [tool for tool in test_class.TOOLS if shutil.which(tool) is None]
    if missing:
        message = f"missing tools: {' '.join(missing)} (scripts/e2e-setup.sh installs them)"
        # CI installs every tool: there a missing one is a fault, not a reason to skip.
        if os.environ.get("CI"):
            log(f"FAIL: {message}")
            return 1
        log(f"SKIP: {message}")
        return SKIP
    locales = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower()
    if "it_it.utf8" not in locales:
        log("note: it_IT.UTF-8 is not generated; Qt still reads its separators from LC_ALL")

    def stop(signum, frame):
        raise Stop(signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stop)

    become_subreaper()
    test = test_class(args)
    started = time.monotonic()
    try:
        test.run()
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        test.check(False, str(error))
    except Stop:
        log("stopped by a signal")
        test.failed += 1
    finally:
        test.close_all()
        test.check_nothing_left("the test")
        for run in test.runs:
            output = run.log_path.read_text(errors="replace").strip()
            if output:
                log(f"--- {run.log_path.name}\n{output}")
    log(f"screenshots: {test.shots} ({time.monotonic() - started:.0f} s)")
    log(f"{test.passed} passed, {test.failed} failed")
    return 0 if test.failed == 0 else 1
