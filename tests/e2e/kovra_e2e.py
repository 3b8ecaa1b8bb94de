#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra end to end, as a user meets it on a real X server.

Installs the build into a scratch prefix, starts Xvfb, a window manager
(openbox) and a notification-area host (trayer), and starts the program the way
the desktop menu does: the Exec line of the installed desktop entry, which runs
the launcher, which gives the program its working directory under the user's
XDG data home. The program is then driven with real mouse clicks at the places
of its layout and real key presses (xdotool). Results are read from the files
the program writes, from the X server (windows, their sizes and mapping, the
icons embedded in the tray) and from screenshots, never from inside the program.

Every step leaves a screenshot in OUT/e2e-screenshots/NN-step.png.

Usage: kovra_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       kovra_e2e.py --installed PREFIX --out OUT   (an installed package, e.g. /usr)
Exit status: 0 passed, 1 failed, 77 skipped (tools missing, outside CI).
"""

import argparse
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

SKIP = 77
TOOLS = ["Xvfb", "openbox", "trayer", "xdotool", "xwininfo", "xprop", "import", "convert"]

# The numbers use "," for the decimal separator, as the defaults of the currency
# table are written.
LOCALE = "it_IT.UTF-8"

# Client areas and layout places (left, top, width, height) at 96 dpi.
MAIN_CLIENT = (294, 244)  # below the menu bar
TABLE_CLIENT = (206, 375)
ABOUT_CLIENT = (297, 269)
ST_DISPLAY = (15, 32, 130, 17)
ST_DISPLAY1 = (15, 184, 130, 17)
SB_CONV1 = (163, 40, 121, 25)
SB_CLEAR = (80, 128, 25, 25)
ED_DECIMALI = (184, 200, 25, 21)
UP_DOWN1 = (209, 200, 15, 21)
LIRA_BUTTON = (136, 5, 25, 25)
ABOUT_OK = (111, 233, 75, 25)
MAIN_MENU = ["&Nazioni", "SysTray", "&Exit"]
HELP_MENU = ["Info", "About"]
TRAY_MENU = ["Visualizza", "Chiudi"]

WHITE = "rgb(255,255,255)"
LIME = "rgb(0,255,0)"

# The settings file after choosing the Lira row, two steps of the spinner and
# "&Exit": 48 bytes.
SETTINGS_AFTER_EXIT = b"Lira\r\n 1.93626999999955E+0003\r\n2\r\nFlgitaly.ico\r\n"
# The same right after the choice, with the decimals still at 0.
SETTINGS_AFTER_CHOICE = b"Lira\r\n 1.93626999999955E+0003\r\n0\r\nFlgitaly.ico\r\n"
# The rates file with the table's defaults.
DEFAULT_RATES = b"".join(
    text + b"\r\n"
    for text in [b"1936,27", b"1,170", b"6,559", b"1,95583", b"166,386", b"2,203", b"0,71",
                 b"130,960", b"40,339", b"1,61", b"0", b""])


class Failure(Exception):
    pass


class Stop(BaseException):
    """Raised by the signal handler so that every clean-up runs."""


def log(text):
    print(text, flush=True)


class Report:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, condition, what):
        if condition:
            self.passed += 1
            log(f"  ok: {what}")
        else:
            self.failed += 1
            log(f"  FAIL: {what}")
        return condition

    def require(self, condition, what):
        """A check whose failure makes the rest of the scenario meaningless."""
        if not self.check(condition, what):
            raise Failure(what)


def wait_for(what, predicate, timeout=10.0, interval=0.1):
    """Polls predicate until it gives a true value, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class Display:
    """An Xvfb server with a window manager and, optionally, a tray host."""

    def __init__(self, size, home, with_tray):
        self.processes = []
        self.size = size
        read_end, write_end = os.pipe()
        try:
            self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                         f"{size[0]}x{size[1]}x24", "-nolisten", "tcp", "-noreset"],
                        os.environ.copy(), pass_fds=(write_end,))
            os.close(write_end)
            write_end = -1
            number = b""
            deadline = time.monotonic() + 15
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
                    raise Failure("Xvfb did not report its display number")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise Failure("Xvfb ended before reporting its display number")
                number += chunk
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)
        self.name = f":{number.decode().strip()}"
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": self.name,
                    "HOME": str(home), "LANG": "C.UTF-8"}
        log(f"display {self.name} {size[0]}x{size[1]}")

        self._spawn(["openbox", "--sm-disable"], self.env)
        wait_for("the window manager",
                 lambda: "window id" in self.tool(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                  check=False))
        self.panel = None
        if with_tray:
            self._spawn(["trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                         "request", "--height", "24", "--SetDockType", "true",
                         "--transparent", "false"], self.env)
            self.panel = self.search(["--onlyvisible", "--name", "^panel$"], "trayer's panel")
            # The notification area is the panel's child window.
            wait_for("the notification area",
                     lambda: "child" in self.tool(["xwininfo", "-children", "-id", self.panel],
                                                  check=False))

    def _spawn(self, command, env, **options):
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True, **options)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            stop_group(process)
        self.processes = []

    def tool(self, command, check=True, timeout=10):
        try:
            result = subprocess.run(command, env=self.env, capture_output=True, text=True,
                                    timeout=timeout, stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            raise Failure(f"{command[0]} did not finish in {timeout} s: {shlex.join(command)}")
        if check and result.returncode != 0:
            raise Failure(f"{shlex.join(command)} failed: {result.stderr.strip()}")
        return result.stdout

    def search(self, arguments, what, timeout=15):
        """xdotool search --sync, bounded: the first matching window."""
        output = self.tool(["xdotool", "search", "--sync"] + arguments, timeout=timeout)
        return output.split()[0]

    def screenshot(self, path):
        self.tool(["import", "-window", "root", str(path)], timeout=20)

    # --- Windows --------------------------------------------------------------

    def info(self, window):
        """Absolute place, size and state of a window; None once it is gone."""
        output = self.tool(["xwininfo", "-children", "-id", window], check=False)
        parent = re.search(r"Parent window id: .*", output)
        output += self.tool(["xwininfo", "-id", window], check=False)

        def field(name):
            found = re.search(rf"{name}:\s+(-?\d+)", output)
            return int(found.group(1)) if found else None

        if field("Width") is None:
            return None
        return {"x": field("Absolute upper-left X"), "y": field("Absolute upper-left Y"),
                "w": field("Width"), "h": field("Height"),
                "viewable": "IsViewable" in output,
                "override": "Override Redirect State: yes" in output,
                "on_root": parent is not None and "(the root window)" in parent.group(0)}

    def prop(self, window, name):
        return self.tool(["xprop", "-id", window, name], check=False)

    def title(self, window):
        return self.tool(["xdotool", "getwindowname", window], check=False).rstrip("\n")

    def app_windows(self, pid):
        """The program's visible windows with their kind: main, box, popup, icon."""
        output = self.tool(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid)],
                           check=False)
        windows = []
        for window in output.split():
            info = self.info(window)
            if info is None or not info["viewable"]:
                continue
            info["id"] = window
            info["title"] = self.title(window)
            if info["override"]:
                # A tray icon is embedded in the tray; a pop-up menu lies on the root.
                kind = "popup" if info["on_root"] else "icon"
            elif "window id" in self.prop(window, "WM_TRANSIENT_FOR"):
                kind = "dialog"
            else:
                kind = "main"
            info["kind"] = kind
            windows.append(info)
        return windows

    def frame_extents(self, window):
        found = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)",
                          self.prop(window, "_NET_FRAME_EXTENTS"))
        return tuple(int(v) for v in found.groups()) if found else (0, 0, 0, 0)

    def client_list(self):
        return {int(v, 16) for v in re.findall(r"0x[0-9a-f]+",
                                               self.tool(["xprop", "-root", "_NET_CLIENT_LIST"],
                                                         check=False))}

    def tray_icons(self):
        """The windows embedded in trayer's panel: the grandchildren of the panel."""
        output = self.tool(["xwininfo", "-tree", "-id", self.panel], check=False)
        icons = []
        for line in output.splitlines():
            found = re.match(r"^( +)(0x[0-9a-f]+) ", line)
            # xwininfo indents the panel's children by 5 blanks, theirs by 8.
            if found and len(found.group(1)) == 8:
                icons.append(found.group(2))
        return icons

    # --- Input ------------------------------------------------------------------

    def click(self, x, y, button=1):
        self.tool(["xdotool", "mousemove", str(x), str(y), "click", str(button)])

    def key(self, *keys):
        self.tool(["xdotool", "key", "--delay", "60"] + list(keys))

    def type(self, text):
        self.tool(["xdotool", "type", "--delay", "80", text])

    def activate(self, window):
        self.tool(["xdotool", "windowactivate", "--sync", window])


def stop_group(process, grace=3.0):
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        pass


# --- Screen contents ---------------------------------------------------------------

def colour_pixels(path, box, colour):
    """Pixels near colour within box (x, y, w, h) of a screenshot, and their extent."""
    x, y, w, h = box
    output = subprocess.run(
        ["convert", str(path), "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-fuzz", "25%",
         "-fill", "white", "-opaque", colour, "-fill", "black", "+opaque", "white",
         "-format", "%[fx:round(mean*w*h)] %@", "info:"],
        capture_output=True, text=True, timeout=20, check=True).stdout.split()
    count = int(output[0])
    extent = re.match(r"(\d+)x(\d+)", output[1]) if count and len(output) > 1 else None
    width = int(extent.group(1)) if extent else 0
    return count, width


def region_signature(path, box):
    x, y, w, h = box
    return subprocess.run(
        ["convert", str(path), "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-format", "%#", "info:"],
        capture_output=True, text=True, timeout=20, check=True).stdout.strip()


# --- The program as a user sees it ----------------------------------------------------

class Kovra:
    """One run of the program on a display, started from the desktop entry."""

    def __init__(self, scenario, display, home, scale=1):
        self.scenario = scenario
        self.display = display
        self.scale = scale
        self.home = home
        self.workdir = home / ".local/share/kovra"
        runtime = home / "runtime"
        runtime.mkdir(mode=0o700, parents=True, exist_ok=True)
        env = {"PATH": f"{scenario.prefix / 'bin'}:{os.environ.get('PATH', '/usr/bin:/bin')}",
               "HOME": str(home), "DISPLAY": display.name, "LANG": LOCALE, "LC_ALL": LOCALE,
               "QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": str(runtime)}
        if scale != 1:
            env["QT_SCALE_FACTOR"] = str(scale)
        self.log_path = scenario.out / f"kovra-run{len(scenario.runs) + 1}.log"
        self.log_file = open(self.log_path, "w")
        command = scenario.desktop_command
        log(f"start: {shlex.join(command)} (HOME={home}, scale {scale})")
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log_file, stderr=subprocess.STDOUT,
                                        start_new_session=True, cwd=str(home))
        scenario.runs.append(self)
        self.main = None
        self.menu_height = None

    def close(self):
        stop_group(self.process)
        self.log_file.close()

    def ended(self):
        return self.process.poll() is not None

    def windows(self, kind=None, title=None):
        return [w for w in self.display.app_windows(self.process.pid)
                if (kind is None or w["kind"] == kind) and (title is None or w["title"] == title)]

    def wait_window(self, what, kind, title=None, timeout=15):
        def found():
            if self.ended():
                raise Failure(f"the program ended while waiting for {what}")
            windows = self.windows(kind, title)
            return windows[0] if windows else None
        return wait_for(what, found, timeout)

    def wait_gone(self, what, window, timeout=10):
        wait_for(f"{what} to close",
                 lambda: (info := self.display.info(window)) is None or not info["viewable"],
                 timeout)

    def dismiss_box(self, box):
        self.display.activate(box["id"])
        self.display.key("Return")
        self.wait_gone(f"message box {box['id']}", box["id"])

    def find_main(self):
        self.main = self.wait_window("the main window", "main")
        self.menu_height = self.main["h"] - MAIN_CLIENT[1] * self.scale
        return self.main

    def at(self, window, place, dx=None, dy=None, below_menu=0):
        """Screen point of a layout place of a window: its centre unless offsets are given."""
        left, top, width, height = place
        ox = width // 2 if dx is None else dx
        oy = height // 2 if dy is None else dy
        return (window["x"] + (left + ox) * self.scale,
                window["y"] + below_menu + (top + oy) * self.scale)

    def click_main(self, place, dx=None, dy=None):
        self.display.click(*self.at(self.main, place, dx, dy, below_menu=self.menu_height))

    def main_box(self, place, inset=2):
        """A layout place of the main window as a box in screenshot pixels, inside its frame."""
        x, y = self.at(self.main, place, 0, 0, below_menu=self.menu_height)
        return (x + inset * self.scale, y + inset * self.scale,
                place[2] * self.scale - 2 * inset * self.scale,
                place[3] * self.scale - 2 * inset * self.scale)

    def open_menu(self, item, items, next_menu=False):
        """Opens "&Main" by a click on the menu bar, or the next menu with the Right key,
        and clicks an item of the pop-up at its place."""
        x = self.main["x"] + 20 * self.scale
        y = self.main["y"] + self.menu_height // 2
        self.display.click(x, y)
        popup = self.wait_window("the menu", "popup")
        if next_menu:
            self.display.key("Right")
            wait_for("the next menu",
                     lambda: (p := self.windows("popup")) and p[0]["id"] != popup["id"])
            popup = self.windows("popup")[0]
        self.scenario.shot(f"menu-{items[item].replace('&', '').lower()}")
        self.click_popup(popup, item, len(items))

    def click_popup(self, popup, item, count):
        x = popup["x"] + popup["w"] // 2
        y = popup["y"] + popup["h"] * (2 * item + 1) // (2 * count)
        self.display.click(x, y)
        self.wait_gone("the menu", popup["id"])

    def wait_exit(self, timeout=10):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout} s")


class Scenario:
    def __init__(self, args):
        self.out = Path(args.out).resolve()
        self.shots = self.out / "e2e-screenshots"
        self.area = self.out / "e2e-run"
        self.installed = args.installed is not None
        self.prefix = Path(args.installed) if self.installed else self.area / "prefix"
        self.cmake = args.cmake
        self.build_dir = args.build_dir
        self.report = Report()
        self.runs = []
        self.displays = []
        self.display = None
        self.step = 0
        self.desktop_command = None
        # Sizes seen at scale 1, which the scaled run compares with.
        self.first_box = None
        self.menu_height = None
        self.table_size = None
        self.about_size = None

    # --- Helpers --------------------------------------------------------------

    def shot(self, name):
        self.step += 1
        path = self.shots / f"{self.step:02d}-{name}.png"
        self.display.screenshot(path)
        return path

    def scratch_shot(self):
        path = self.area / "probe.png"
        self.display.screenshot(path)
        return path

    def new_display(self, size, with_tray):
        home = self.area / f"wm-home-{len(self.displays) + 1}"
        home.mkdir(parents=True, exist_ok=True)
        self.display = Display(size, home, with_tray)
        self.displays.append(self.display)
        return self.display

    def close_all(self):
        for run in self.runs:
            run.close()
        for display in self.displays:
            display.close()

    # --- Set-up ---------------------------------------------------------------

    def install(self):
        shutil.rmtree(self.area, ignore_errors=True)
        shutil.rmtree(self.shots, ignore_errors=True)
        self.shots.mkdir(parents=True)
        self.area.mkdir(parents=True)
        if not self.installed:
            subprocess.run([self.cmake, "--install", self.build_dir, "--prefix",
                            str(self.prefix)], check=True, capture_output=True, timeout=120)
        entry = (self.prefix / "share/applications/kovra.desktop").read_text()
        exec_line = re.search(r"^Exec=(.*)$", entry, re.M).group(1)
        # Field codes (%f, %u, ...) stand for files the menu would pass: none here.
        self.desktop_command = [a for a in shlex.split(exec_line) if not re.fullmatch(r"%.", a)]
        log(f"installed in {self.prefix}; desktop entry runs {shlex.join(self.desktop_command)}")

    # --- First run: first start, conversion, currency table, decimals, Exit ----------

    def first_run(self, home):
        r = self.report
        log("first run: a fresh working directory")
        kovra = Kovra(self, self.display, home)

        box = kovra.wait_window("the message box of the first start", "dialog", "Kovra", 30)
        self.first_box = box
        self.shot("first-start-message")
        r.check(not kovra.windows("main"), "the message box comes before the main window")
        kovra.dismiss_box(box)

        main = kovra.find_main()
        self.dismiss_late_boxes(kovra)
        self.shot("main-window")
        r.check(main["w"] == MAIN_CLIENT[0], f"main window is {MAIN_CLIENT[0]} pixels wide "
                f"(is {main['w']})")
        r.require(0 < kovra.menu_height < 60, f"menu bar height found: {kovra.menu_height}")
        self.menu_height = kovra.menu_height
        left, right, _, _ = self.display.frame_extents(main["id"])
        r.check(abs(2 * (main["x"] - left) + main["w"] + left + right - self.display.size[0]) <= 2,
                "main window centred across the screen")
        self.check_seeded(kovra.workdir)

        # Typing an amount and converting it: the displays show white and green text.
        kovra.click_main(ST_DISPLAY)
        kovra.display.type("100")
        wait_for("the typed amount in the upper display",
                 lambda: colour_pixels(self.scratch_shot(), kovra.main_box(ST_DISPLAY),
                                       WHITE)[0] > 0)
        kovra.click_main(SB_CONV1)
        zero = wait_for("a result in the lower display",
                        lambda: colour_pixels(self.scratch_shot(), kovra.main_box(ST_DISPLAY1),
                                              LIME)[1])
        self.shot("amount-converted")
        r.check(zero > 0, f"conversion shows a result before any currency (width {zero})")

        # The currency table: its file is missing, so it says so and shows the defaults.
        kovra.open_menu(0, MAIN_MENU)
        box = kovra.wait_window("the rates file message", "dialog", "Kovra")
        self.shot("currency-table-message")
        kovra.dismiss_box(box)
        table = kovra.wait_window("the currency table", "dialog", "Nazioni")
        self.table_size = (table["w"], table["h"])
        self.shot("currency-table")
        r.check((table["w"], table["h"]) == TABLE_CLIENT,
                f"currency table is {TABLE_CLIENT[0]} x {TABLE_CLIENT[1]} "
                f"(is {table['w']} x {table['h']})")

        settings = kovra.workdir / "money.vlt"
        self.display.click(*kovra.at(table, LIRA_BUTTON))
        wait_for("the settings file after choosing the Lira row",
                 lambda: settings.exists() and settings.read_bytes() == SETTINGS_AFTER_CHOICE, 5)
        r.check(True, "choosing Lira writes money.vlt at once, decimals still 0")
        self.shot("lira-chosen")

        self.display.activate(table["id"])
        self.display.key("alt+F4")
        kovra.wait_gone("the currency table", table["id"])
        rates = kovra.workdir / "nazioni.vlt"
        wait_for("the rates file", lambda: rates.exists(), 5)
        r.check(rates.read_bytes() == DEFAULT_RATES,
                f"nazioni.vlt holds the defaults ({rates.read_bytes()!r})")
        self.shot("currency-table-closed")

        # 100 Euro in Lire: a wider result than the "0" of no currency.
        kovra.click_main(SB_CLEAR)
        kovra.click_main(ST_DISPLAY)
        kovra.display.type("100")
        wait_for("the typed amount",
                 lambda: colour_pixels(self.scratch_shot(), kovra.main_box(ST_DISPLAY),
                                       WHITE)[0] > 0)
        kovra.click_main(SB_CONV1)
        def longer_result():
            width = colour_pixels(self.scratch_shot(), kovra.main_box(ST_DISPLAY1), LIME)[1]
            return width if width >= 4 * zero else 0

        wide = wait_for("the Lira result", longer_result)
        path = self.shot("lira-conversion")
        r.check(True, f"100 Euro in Lire shows a longer number (width {wide} against {zero})")
        self.crop_window(path, kovra.main["id"], self.shots / "main-window.png")

        # Two clicks on the spinner's up arrow, each changing the decimals box.
        for step in (1, 2):
            box_place = kovra.main_box(ED_DECIMALI, inset=3)
            before = region_signature(self.scratch_shot(), box_place)
            kovra.click_main(UP_DOWN1, dy=5)
            wait_for(f"the decimals box to change after click {step}", lambda: region_signature(
                self.scratch_shot(), box_place) != before)
        self.shot("decimals-2")

        kovra.open_menu(2, MAIN_MENU)
        status = kovra.wait_exit()
        self.shot("after-exit")
        r.check(status == 0, f"\"&Exit\" ends the program with status 0 (got {status})")
        r.check(settings.read_bytes() == SETTINGS_AFTER_EXIT,
                f"money.vlt is the 48-byte example ({settings.read_bytes()!r})")
        r.check(rates.read_bytes() == DEFAULT_RATES, "nazioni.vlt unchanged by \"&Exit\"")

    def dismiss_late_boxes(self, kovra):
        """The first activation may report a flag picture it cannot load: closes such
        boxes, keeping their screenshots."""
        extra = 0
        while True:
            try:
                more = wait_for("", lambda: kovra.windows("dialog", "Kovra"), timeout=1.0)
            except Failure:
                break
            extra += 1
            self.shot("first-activation-message")
            kovra.dismiss_box(more[0])
            self.report.require(extra <= 2, "at most two message boxes at the first start")
        if extra:
            log(f"  note: {extra} further message box(es) at the first start, see screenshots")

    def check_seeded(self, workdir):
        data = self.prefix / "share/kovra"
        files = sorted(p.name for p in data.iterdir())
        same = all((workdir / name).is_file()
                   and (workdir / name).read_bytes() == (data / name).read_bytes()
                   for name in files)
        self.report.check(len(files) == 12 and same,
                          f"working directory {workdir} seeded with {len(files)} data files")

    def crop_window(self, shot, window, target):
        info = self.display.info(window)
        left, right, top, bottom = self.display.frame_extents(window)
        subprocess.run(["convert", str(shot), "-crop",
                        f"{info['w'] + left + right}x{info['h'] + top + bottom}"
                        f"+{info['x'] - left}+{info['y'] - top}", "+repage", str(target)],
                       check=True, timeout=20)

    # --- Second run: the about box, tray mode, "Chiudi" ------------------------------

    def second_run(self, home):
        r = self.report
        log("second run: tray mode")
        settings = home / ".local/share/kovra/money.vlt"
        saved = settings.read_bytes()
        saved_time = settings.stat().st_mtime_ns
        kovra = Kovra(self, self.display, home)
        main = kovra.find_main()
        wait_for("the caption of the first activation",
                 lambda: self.display.title(main["id"]) == "Kovra V2.0 By Tessaro")
        self.shot("second-start")
        r.check(not kovra.windows("dialog"), "a start with the files shows no message")

        # The about box, closed by its OK button.
        kovra.open_menu(1, HELP_MENU, next_menu=True)
        about = kovra.wait_window("the about box", "dialog", "Autore")
        self.about_size = (about["w"], about["h"])
        self.shot("about")
        r.check((about["w"], about["h"]) == ABOUT_CLIENT,
                f"about box is {ABOUT_CLIENT[0]} x {ABOUT_CLIENT[1]} "
                f"(is {about['w']} x {about['h']})")
        self.display.click(*kovra.at(about, ABOUT_OK))
        kovra.wait_gone("the about box", about["id"])

        # A change that only "&Exit" would save.
        box_place = kovra.main_box(ED_DECIMALI, inset=3)
        before = region_signature(self.scratch_shot(), box_place)
        kovra.click_main(UP_DOWN1, dy=5)
        wait_for("the decimals box to change",
                 lambda: region_signature(self.scratch_shot(), box_place) != before)

        r.check(self.display.tray_icons() == [], "no tray icon before \"SysTray\"")
        for round_ in (1, 2):
            kovra.open_menu(1, MAIN_MENU)
            wait_for("the main window to hide",
                     lambda: not (self.display.info(main["id"]) or {}).get("viewable"))
            icons = wait_for("the tray icon", lambda: self.display.tray_icons())
            self.shot(f"tray-{round_}")
            r.check(len(icons) == 1, f"\"SysTray\" {round_}: exactly one icon in the tray "
                    f"(found {len(icons)})")
            r.check("kovra" in self.display.prop(icons[0], "WM_CLASS"),
                    "the embedded icon is the program's")
            r.check(int(main["id"]) not in self.display.client_list(),
                    "the hidden window has left the window manager's client list")

            icon = self.display.info(icons[0])
            self.display.click(icon["x"] + icon["w"] // 2, icon["y"] + icon["h"] // 2, 3)
            popup = kovra.wait_window("the tray menu", "popup")
            self.shot(f"tray-menu-{round_}")
            if round_ == 1:
                kovra.click_popup(popup, 0, len(TRAY_MENU))
                wait_for("the main window to come back",
                         lambda: (self.display.info(main["id"]) or {}).get("viewable"))
                self.shot("back-from-tray")
                r.check(len(self.display.tray_icons()) == 1,
                        "\"Visualizza\" shows the window and leaves the icon")
                r.check(int(main["id"]) in self.display.client_list(),
                        "the shown window is back in the client list")
            else:
                self.display.click(popup["x"] + popup["w"] // 2,
                                   popup["y"] + popup["h"] * 3 // 4)
                status = kovra.wait_exit()
                wait_for("the icon to leave the tray", lambda: not self.display.tray_icons())
                self.shot("after-chiudi")
                r.check(status == 0, f"\"Chiudi\" ends the program with status 0 (got {status})")
                r.check(True, "the icon is gone")
                r.check(settings.read_bytes() == saved
                        and settings.stat().st_mtime_ns == saved_time,
                        "\"Chiudi\" leaves money.vlt untouched")

    # --- Third run: everything twice as large -------------------------------------

    def scaled_run(self, home):
        r = self.report
        log("third run: QT_SCALE_FACTOR=2 on a screen of twice the size")
        kovra = Kovra(self, self.display, home, scale=2)
        screen = self.display.size

        def inside(window, what):
            left, right, top, bottom = self.display.frame_extents(window["id"])
            fits = (window["x"] - left >= 0 and window["y"] - top >= 0
                    and window["x"] + window["w"] + right <= screen[0]
                    and window["y"] + window["h"] + bottom <= screen[1])
            r.check(fits, f"{what} lies wholly on the screen")

        def doubled(window, size, what):
            w, h = window["w"], window["h"]
            r.check(abs(w - 2 * size[0]) <= 4 and abs(h - 2 * size[1]) <= 4,
                    f"{what} is {w} x {h}, about twice {size[0]} x {size[1]}")

        box = kovra.wait_window("the first message box", "dialog", "Kovra", 30)
        self.shot("scaled-message")
        doubled(box, (self.first_box["w"], self.first_box["h"]), "the message box")
        kovra.dismiss_box(box)
        main = kovra.find_main()
        self.dismiss_late_boxes(kovra)
        self.shot("scaled-main-window")
        doubled(main, (MAIN_CLIENT[0], MAIN_CLIENT[1] + self.menu_height), "the main window")
        r.check(abs(kovra.menu_height - 2 * self.menu_height) <= 4,
                f"the menu bar is {kovra.menu_height} high, about twice {self.menu_height}")
        inside(main, "the main window")

        kovra.open_menu(0, MAIN_MENU)
        box = kovra.wait_window("the rates file message", "dialog", "Kovra")
        kovra.dismiss_box(box)
        table = kovra.wait_window("the currency table", "dialog", "Nazioni")
        self.shot("scaled-currency-table")
        doubled(table, self.table_size, "the currency table")
        inside(table, "the currency table")
        self.display.activate(table["id"])
        self.display.key("alt+F4")
        kovra.wait_gone("the currency table", table["id"])

        kovra.open_menu(1, HELP_MENU, next_menu=True)
        about = kovra.wait_window("the about box", "dialog", "Autore")
        self.shot("scaled-about")
        doubled(about, self.about_size, "the about box")
        inside(about, "the about box")
        self.display.click(*kovra.at(about, ABOUT_OK))
        kovra.wait_gone("the about box", about["id"])

        kovra.open_menu(2, MAIN_MENU)
        r.check(kovra.wait_exit() == 0, "the scaled program ends by \"&Exit\"")

    def run(self):
        self.install()
        home = self.area / "home"
        home.mkdir()
        self.new_display((1024, 768), with_tray=True)
        self.first_run(home)
        self.second_run(home)
        self.new_display((2048, 1536), with_tray=False)
        scaled_home = self.area / "home-scaled"
        scaled_home.mkdir()
        self.scaled_run(scaled_home)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cmake")
    parser.add_argument("--build-dir")
    parser.add_argument("--installed", help="test this install prefix instead of installing")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    if args.installed is None and (args.cmake is None or args.build_dir is None):
        parser.error("give --cmake and --build-dir, or --installed")

    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        message = f"missing tools: {' '.join(missing)} (scripts/e2e-setup.sh installs them)"
        if os.environ.get("CI"):
            log(f"FAIL: {message}")
            return 1
        log(f"SKIP: {message}")
        return SKIP
    locales = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower()
    if "it_it.utf8" not in locales:
        log(f"note: {LOCALE} is not generated; Qt still reads its separators from LC_ALL")

    def stop(signum, frame):
        raise Stop(signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stop)

    scenario = Scenario(args)
    started = time.monotonic()
    try:
        scenario.run()
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        scenario.report.check(False, str(error))
        if scenario.display is not None:
            try:
                scenario.shot("FAILED")
                for run in scenario.runs:
                    if not run.ended():
                        log(f"  windows: {run.windows()}")
            except Failure:
                pass
    except Stop:
        log("stopped by a signal")
        scenario.report.failed += 1
    finally:
        scenario.close_all()
        for run in scenario.runs:
            output = run.log_path.read_text(errors="replace").strip()
            if output:
                log(f"--- {run.log_path.name}\n{output}")
    log(f"screenshots: {scenario.shots} ({time.monotonic() - started:.0f} s)")
    log(f"{scenario.report.passed} passed, {scenario.report.failed} failed")
    return 0 if scenario.report.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
