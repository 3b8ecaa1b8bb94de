# SPDX-License-Identifier: GPL-3.0-or-later
"""Orca, the screen reader, on an X desktop of the tests, and what it says.

Orca runs with its defaults (key echo on) in the desktop's home, in the
tests' Italian locale, and speaks through speech-dispatcher, started first in
the desktop's runtime folder, where Orca finds its socket. speech-dispatcher's
dummy output module writes to ALSA's null device: nothing is heard. Orca's
debug log holds every utterance as a "SPEECH OUTPUT: 'text'" line, written
before the utterance goes to speech-dispatcher, in each release's format: that
log is what the tests read.

Orca turns the accessibility bus on as it starts (the org.a11y.Status property
IsEnabled), as on a desktop; so the desktop is started with it off
(x_desktop.XDesktop's accessibility_on=False), and programs started after
Orca expose their widgets because Orca runs.
"""

import codecs
import os
import re
import threading
import tty

from desktop import Failure, wait_for

TOOLS = ["orca", "speech-dispatcher", "unshare"]

# Orca will not start while a process named orca runs as the same user
# anywhere on the machine (the user's own screen reader, another test), and
# its --replace would end that one. So it runs in a process namespace of its
# own, with a /proc of its own, where it sees no other; without root, in a
# user namespace that maps the user to itself. Its end ends whatever it started.
ALONE = ["unshare", "--pid", "--fork", "--mount-proc"] + (
    [] if os.geteuid() == 0 else ["--map-current-user"]
)

# No sound card, no sound server: the dummy module's audio goes to ALSA's null
# device, which takes everything.
SPEECHD_CONF = """\
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
"""

# One utterance in the debug log: its text between quotes, then the voice
# (" voice=uppercase" on Orca 43), then the voice's settings in braces (in a
# list, from Orca 43's flat review), on the same line or not. The text itself
# may hold quotes and line breaks.
MARKER = "SPEECH OUTPUT: '"
UTTERANCE = re.compile(re.escape(MARKER) + r"(.*?)'(?: voice=\w+)? ?\[?\{", re.S)


def words(utterance):
    """An utterance's words, without the punctuation after them (a full stop
    that some releases add, a program's comma)."""
    return [word.rstrip(".,;:") for word in utterance.split()]


class Orca:
    """Orca started on an X desktop (x_desktop.XDesktop) with the locale given,
    ready once it has spoken its first words; it ends with the desktop.
    Programs it is to read are started with env.

    Orca writes its debug log through a buffer, a few kilobytes at a time,
    unless the file is a terminal: then each line as it is made. So the debug
    file given to Orca is a pseudo-terminal, which a thread reads into
    desktop/logs/orca-debug.log and into what said() parses."""

    def __init__(self, desktop, locale):
        self.env = {k: v for k, v in desktop.env.items() if k != "NO_AT_BRIDGE"}
        self.env.update(LANG=locale, LC_ALL=locale)
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONF)
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        desktop.processes.spawn(
            "speech-dispatcher",
            ["speech-dispatcher", "--run-single", "--timeout", "0", "--log-dir", desktop.logs],
            self.env,
        )
        wait_for("speech-dispatcher's socket", lambda: os.path.exists(socket))

        self.log_path = os.path.join(desktop.logs, "orca-debug.log")
        self._lock = threading.Lock()
        self._new = b""  # read from the terminal, not yet parsed
        self._decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
        self._unread = ""  # the log's text after the last complete utterance
        self._said = []
        terminal, debug_file = os.openpty()
        tty.setraw(debug_file)  # each "\n" as it is, no "\r" added
        threading.Thread(target=self._keep, args=(terminal,), daemon=True).start()
        try:
            desktop.processes.spawn(
                "orca", ALONE + ["orca", "--debug-file", os.ttyname(debug_file)], self.env
            )
            wait_for("Orca's first words", self.said, timeout=30)
        finally:
            # Orca holds the terminal open now (or never will): its end ends the
            # reading thread.
            os.close(debug_file)

    def _keep(self, terminal):
        """Reads the terminal until its other end is closed by all."""
        with open(self.log_path, "wb") as log:
            while True:
                try:
                    data = os.read(terminal, 1 << 16)
                except OSError:  # EIO: no one holds the other end any more
                    break
                if not data:
                    break
                log.write(data)
                log.flush()
                with self._lock:
                    self._new += data
        os.close(terminal)

    def said(self):
        """Every utterance so far, in order, its blanks made single."""
        with self._lock:
            data, self._new = self._new, b""
        self._unread += self._decoder.decode(data)
        end = 0
        for found in UTTERANCE.finditer(self._unread):
            self._said.append(" ".join(found.group(1).split()))
            end = found.end()
        # Only an utterance still being written is kept for the next reading.
        rest = self._unread[end:]
        start = rest.rfind(MARKER)
        self._unread = rest[start:] if start >= 0 else rest[-len(MARKER) :]
        return list(self._said)

    def uses_speech_dispatcher(self, timeout=5):
        """Whether Orca hands an utterance to speech-dispatcher within timeout
        seconds (without it, Orca logs what it would say all the same)."""

        def handed():
            with open(self.log_path, "rb") as log:
                return b"SPEECH DISPATCHER: Speaking" in log.read()

        try:
            return wait_for("an utterance handed to speech-dispatcher", handed, timeout)
        except Failure:
            return False

    def mark(self):
        """A mark of what has been said so far, for since()."""
        return len(self.said())

    def since(self, mark):
        """The utterances after the mark."""
        return self.said()[mark:]

    def wait_said(self, what, heard, mark, timeout=10):
        """The utterances after the mark once heard(those utterances) is true;
        None when it is not within timeout seconds."""
        try:
            return wait_for(what, lambda: heard(self.since(mark)) and self.since(mark), timeout)
        except Failure:
            return None
