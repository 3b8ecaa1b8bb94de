# SPDX-License-Identifier: GPL-3.0-or-later
"""What every test desktop shares: bounded waits, tools, background processes,
a private session bus.

Every background process starts in a session of its own and is stopped by its
process group (SIGTERM, then SIGKILL after a grace period), so that nothing a
desktop started outlives the test. A group whose leader has ended is
signalled only while a process of the test's own is in it. The desktops themselves: x_desktop.py
(Xvfb) and sway_desktop.py (headless sway).
"""

import contextlib
import os
import select
import shlex
import signal
import subprocess
import time


class Failure(Exception):
    """A check that cannot go on: a timeout, a tool that failed, a host that died."""


def wait_for(what, predicate, timeout=10.0, interval=0.05):
    """Polls predicate until it gives a true value, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def wait_steady(what, value, expected, settle=1.0, timeout=10.0):
    """Waits until value() gives expected, then checks that it still does for
    settle seconds: for counts that must not grow again (a second icon)."""
    wait_for(what, lambda: value() == expected, timeout)
    deadline = time.monotonic() + settle
    while time.monotonic() < deadline:
        found = value()
        if found != expected:
            raise Failure(f"{what}: {found!r} instead of {expected!r} after a moment")
        time.sleep(0.1)


def wait_single(what, count, settle=2.0, timeout=15.0):
    """Waits until count() has been 1 for settle seconds on end. A moment at 0
    is allowed (an icon registering again), more than 1 never."""
    deadline = time.monotonic() + timeout
    since = None
    while True:
        found = count()
        now = time.monotonic()
        if found > 1:
            raise Failure(f"{what}: {found} at once")
        since = (since or now) if found == 1 else None
        if since is not None and now - since >= settle:
            return
        if now > deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what} (last {found})")
        time.sleep(0.1)


def run_tool(command, env, check=True, timeout=10):
    """Runs a tool to its end; its standard output as text."""
    command = [str(part) for part in command]
    try:
        result = subprocess.run(
            command,
            env=env,
            capture_output=True,
            text=True,
            timeout=timeout,
            stdin=subprocess.DEVNULL,
        )
    except subprocess.TimeoutExpired:
        raise Failure(f"{command[0]} did not finish in {timeout} s: {shlex.join(command)}")
    if check and result.returncode != 0:
        raise Failure(
            f"{shlex.join(command)} failed ({result.returncode}): " f"{result.stderr.strip()}"
        )
    return result.stdout


def descendants():
    """The live descendants of this process, {pid: process group}, read from
    /proc. The tests' process is the subreaper of what it starts (harness.py),
    so an orphan of its processes is among them, and no process of another
    test is. Zombies among its children (orphans that ended) are reaped."""
    processes = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    # pid (comm) state ppid pgrp ...: comm may hold blanks and ")".
                    state, ppid, group = f.read().rsplit(")", 1)[1].split()[:3]
            except (FileNotFoundError, ProcessLookupError):
                continue
            processes[int(entry)] = (state, int(ppid), int(group))
    found, generation = {}, [os.getpid()]
    while generation:
        generation = [pid for pid, (_, ppid, _) in processes.items() if ppid in generation]
        for pid in generation:
            state, ppid, group = processes[pid]
            if state != "Z":
                found[pid] = group
            elif ppid == os.getpid():
                try:
                    os.waitpid(pid, os.WNOHANG)
                except ChildProcessError:
                    pass  # reaped meanwhile by the subprocess that started it
    return found


def stop_group(process, grace=3.0):
    """SIGTERM to the process's group, SIGKILL to whatever is left; reaps the process."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        # Once the leader is reaped, its number is free, and the group is the
        # test's only while a process of the test is in it: then the group
        # cannot end and the number cannot be another program's.
        if process.poll() is not None and (
            sig == signal.SIGTERM or process.pid not in descendants().values()
        ):
            continue
        try:
            os.killpg(process.pid, sig)
        except (ProcessLookupError, PermissionError):
            pass
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            pass


@contextlib.contextmanager
def busy_cores(cores=2, loops_per_core=2):
    """Runs what the block starts on the first cores of this process's CPUs
    only, while loops_per_core busy loops per core compete with it there: a
    machine of that many cores under load. This process is held to those cores
    for the block, so that every process it starts meanwhile (a desktop, the
    program) inherits them."""
    kept = os.sched_getaffinity(0)
    chosen = set(sorted(kept)[:cores])
    os.sched_setaffinity(0, chosen)
    loops = []
    try:
        for _ in range(cores * loops_per_core):
            loops.append(
                subprocess.Popen(["sh", "-c", "while :; do :; done"], start_new_session=True)
            )
        yield sorted(chosen)
    finally:
        for loop in loops:
            stop_group(loop)
        os.sched_setaffinity(0, kept)


class Processes:
    """Named background processes, each logging to log_dir/NAME.log."""

    def __init__(self, log_dir):
        self.log_dir = log_dir
        self.running = {}

    def spawn(self, name, command, env, user=None, stdout=None, **options):
        """Starts command in a new session; as user (a pwd entry) when given.
        A name stands for one process: the one that had it before must have
        ended, and what is left in its group is stopped."""
        earlier = self.running.pop(name, None)
        if earlier is not None:
            if earlier.poll() is None:
                self.running[name] = earlier
                raise Failure(f"{name} is running already: a second one needs a name of its own")
            stop_group(earlier)
        if user is not None:
            options.update(user=user.pw_uid, group=user.pw_gid, extra_groups=[])
        with open(self.log_path(name), "ab") as log:
            process = subprocess.Popen(
                [str(part) for part in command],
                env=env,
                stdin=subprocess.DEVNULL,
                stdout=log if stdout is None else stdout,
                stderr=log,
                start_new_session=True,
                **options,
            )
        self.running[name] = process
        return process

    def stop(self, name, grace=3.0):
        process = self.running.pop(name, None)
        if process is not None:
            stop_group(process, grace)

    def kill(self, name):
        """SIGKILL to the named process, as a crash would end it; waits for its
        end. What it started stays, as after a crash, until the name is stopped
        or started again."""
        process = self.running[name]
        process.kill()
        process.wait(timeout=10)

    def stop_all(self):
        for name in reversed(list(self.running)):
            self.stop(name)

    def log_path(self, name):
        return os.path.join(self.log_dir, name + ".log")

    def log(self, name):
        try:
            with open(self.log_path(name), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""


# A session bus that lets in every user: the desktop may run as an unprivileged
# user while the test and the program under test stay root.
_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <policy context="default"><allow user="*"/></policy>
</busconfig>
"""


def start_session_bus(processes, directory, env, user=None, name="dbus-daemon"):
    """A private session bus listening on directory/bus, among processes as
    name; its address.

    D-Bus-activated services start with env, the bus's own environment.
    """
    config = os.path.join(directory, "bus.conf")
    with open(config, "w") as f:
        f.write(_BUS_CONFIG)
    process = processes.spawn(
        name,
        [
            "dbus-daemon",
            f"--config-file={config}",
            "--nofork",
            "--nopidfile",
            f"--address=unix:path={directory}/bus",
            "--print-address=1",
        ],
        env,
        user=user,
        stdout=subprocess.PIPE,
    )
    ready = select.select([process.stdout], [], [], 10)[0]
    address = process.stdout.readline().decode().strip() if ready else ""
    process.stdout.close()
    if not address:
        raise Failure("dbus-daemon did not report its address: " + processes.log(name))
    return address


# The pointer's buttons, by the names every desktop's click() takes, as X
# numbers them.
BUTTONS = {"left": 1, "middle": 2, "right": 3}

# Motion events on the way to a click, and small ones on its target as the
# hand comes to rest there; the pause between two of them, in seconds.
HAND_STEPS = 4
HAND_SETTLE = 8
HAND_PAUSE = 0.01


def hand_path(start, end, steps=HAND_STEPS):
    """The points a pointer passes on its way from start to end as a hand moves
    it, then a few one pixel beside end as the hand comes to rest; end last.
    Some toolkits take a press for a click beside a menu, which closes it,
    unless the pointer moved over the menu for a while first: Qt 6.8 when the
    pointer's earlier place is unknown, as on Wayland, asks for seven motions."""
    (x0, y0), (x1, y1) = start, end
    way = [(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps) for i in range(1, steps)]
    rest = [(x1 + i % 2, y1) for i in range(HAND_SETTLE)]
    return way + rest + [end]


class Desktop:
    """A folder, its background processes and a private session bus.

    workdir is made if missing and kept, with the processes' logs in
    workdir/logs. Subclasses start their servers in __init__ and call stop()
    when that fails.
    """

    def __init__(self, workdir):
        self.workdir = str(workdir)
        self.logs = os.path.join(self.workdir, "logs")
        os.makedirs(self.logs, exist_ok=True)
        self.processes = Processes(self.logs)
        self.bus_address = None
        self.sni = None  # a tray host's connection to the session bus (sni.SniBus)

    def glide(self, x, y):
        """Brings the pointer to x, y as a hand does (hand_path), one move() of
        the desktop's at a time, from where the last one left it (position): for
        desktops whose pointer the test moves itself, point by point."""
        for point in hand_path(self.position, (x, y)):
            self.move(*point)
            time.sleep(HAND_PAUSE)

    def stop(self):
        if self.sni is not None:
            self.sni.close()
            self.sni = None
        self.processes.stop_all()
