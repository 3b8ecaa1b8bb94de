#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra heard through Orca, the screen reader, used by keyboard alone.

Each scenario starts Xvfb, openbox and a private session bus with the
accessibility bus off, then speech-dispatcher and Orca with its defaults, in
the Italian locale; Orca turns the accessibility bus on, and the programs
started after it expose their widgets because a screen reader runs, as on a
desktop (no QT_LINUX_ACCESSIBILITY_ALWAYS_ON). Keys go to the focused window
(xdotool), as a blind user types them, and what Orca says is read from its
debug log (screen_reader.py).

The first scenario shows that the test hears a value at all: galculator's
display is read when it takes the focus. The second is a typical use of
Kovra: the Lira chosen in the currency table, 100 typed, converted both ways
with the conversion keys, both displays visited with Tab, and a sum; after
each step the new value must be spoken.

Every step leaves a screenshot in OUT/e2e-screenshots/orca/, and each
scenario's speech is kept in OUT/e2e-run/orca/logs/SCENARIO-speech.txt.

Usage: orca_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       orca_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (tools missing, outside CI).
"""

import re
import sys

from accessibility import accessibility_on
from harness import EndToEnd, main
from layout import CAPTION, DEFAULT_RATES, LOCALE
from program import Kovra
from screen_reader import TOOLS as SCREEN_READER_TOOLS, Orca, words
from x_desktop import TOOLS as X_TOOLS

# The Dollaro chosen, with two decimals, before the user chooses the Lira.
DOLLARO_CHOSEN = {
    "money.vlt": b"Dollaro\r\n 1.17000000000000E+0000\r\n2\r\nFlgusa02.ico\r\n",
    "nazioni.vlt": DEFAULT_RATES,
}
# What Orca says, in Italian, for the role of a read-only text field, as for
# galculator's display.
READ_ONLY_TEXT = "sola lettura testo"
# The conversion keys: the upper button's (currency to Euro) and the lower one's.
CURRENCY_TO_EURO = "ctrl+Up"
EURO_TO_CURRENCY = "ctrl+Down"
# 100 Euro in Lire and 100 Lire in Euro at 1936,27, with two decimals.
LIRE_100 = "193.627,00"
EURO_100 = "0,05"


def said_in_order(utterances, *phrases):
    """Whether the utterances, read one after the other, say each phrase (a
    few words) in this order."""
    heard = [word for utterance in utterances for word in words(utterance)]
    at = 0
    for phrase in phrases:
        wanted = phrase.split()
        while heard[at : at + len(wanted)] != wanted:
            if at + len(wanted) > len(heard):
                return False
            at += 1
        at += len(wanted)
    return True


class OrcaTest(EndToEnd):
    NAME = "orca"
    TOOLS = X_TOOLS + SCREEN_READER_TOOLS + ["galculator"]

    def __init__(self, args):
        super().__init__(args)
        self.orca = None

    def scenarios(self):
        return [("galculator", self.galculator), ("kovra", self.kovra)]

    # --- steps shared by the scenarios ----------------------------------------

    def start_orca(self):
        """A desktop with the accessibility bus off, and Orca on it."""
        desktop = self.new_desktop("x", tray=None, accessibility_on=False)
        self.check(
            not accessibility_on(desktop.bus_address),
            "before Orca starts, the accessibility bus is off",
        )
        self.orca = Orca(desktop, LOCALE)
        self.check(
            accessibility_on(desktop.bus_address),
            f"Orca turns the accessibility bus on as it starts ({self.orca.said()})",
        )
        self.check(
            self.orca.uses_speech_dispatcher(),
            "Orca speaks through speech-dispatcher",
        )

    def hear(self, what, mark, *phrases, timeout=10):
        """Checks that Orca says the phrases, in this order, after the mark;
        the check quotes what it said."""
        heard = self.orca.wait_said(what, lambda said: said_in_order(said, *phrases), mark, timeout)
        said = self.orca.since(mark)
        expected = " … ".join(f'"{phrase}"' for phrase in phrases)
        return self.check(heard is not None, f"{what}: Orca says {expected} (said: {said})")

    def press(self, what, *keys, said=()):
        """Presses keys, and checks that Orca then says the phrases said."""
        mark = self.orca.mark()
        self.desktop.key(*keys)
        self.hear(what, mark, *said)
        self.shot(re.sub(r"[^a-z0-9+]+", "-", what.split(":")[0].lower()).strip("-"))

    def close_all(self):
        """Keeps everything Orca said in the scenario, one utterance a line,
        before its desktop goes."""
        if self.orca is not None:
            (self.logs / f"{self.scenario_name}-speech.txt").write_text(
                "".join(f"{utterance}\n" for utterance in self.orca.said())
            )
            self.orca = None
        super().close_all()

    # --- Scenario 1: another program's value, heard ---------------------------

    def galculator(self):
        """galculator's display, read when it takes the focus: the test hears a
        value that Orca reads from a program."""
        self.start_orca()
        mark = self.orca.mark()
        self.desktop.processes.spawn("galculator", ["galculator"], self.orca.env)
        self.hear("galculator starts: its focused display", mark, READ_ONLY_TEXT, "0")
        # Orca's key echo, on by default, names Enter "invio".
        self.press(
            "12*3 and Enter, each key echoed",
            *["1", "2", "asterisk", "3", "Return"],
            said=["1", "2", "3", "invio"],
        )
        self.press(
            "Tab and Shift+Tab back to the display: its role and value",
            *["Tab", "shift+Tab"],
            said=[READ_ONLY_TEXT, "36"],
        )

    # --- Scenario 2: Kovra, by keyboard alone ---------------------------------

    def kovra(self):
        """The Lira chosen in the table, 100 converted both ways, both displays
        visited, a sum: each new value spoken, without the user moving."""
        self.start_orca()
        mark = self.orca.mark()
        kovra = Kovra(self, self.desktop, self.new_home("kovra", DOLLARO_CHOSEN))
        kovra.find_main()
        self.hear(
            "the program starts: its window and the focused upper display",
            mark,
            CAPTION,
            f"Importo {READ_ONLY_TEXT}",
        )
        self.shot("started")
        self.press(
            "Alt+M and N open the currency table",
            "alt+m",
            "n",
            said=["Nazioni", "Dollaro"],
        )
        # The Dollaro's row comes first in the table's tab order, the Lira's next.
        # What Orca says of the Lira's rate box is not checked: Orca 51 at times
        # says nothing, as Qt moves the new box's caret before it tells of the
        # focus, and Orca then takes the focus as moved without a word. The
        # choice must say the main window's new currency and rate ("1 EURO="
        # and the rate), which the box does not.
        self.desktop.key("Tab")
        self.press(
            "Enter chooses the Lira: the new currency and rate",
            "Return",
            said=["Lira", "1 EURO= 1936,27"],
        )
        self.press(
            "Alt+F4 closes the table: the upper display",
            "alt+F4",
            said=[f"Importo {READ_ONLY_TEXT}"],
        )
        mark = self.orca.mark()
        self.desktop.type("100")
        self.hear("100 typed: its digits", mark, "1", "0", "0")
        self.press(
            f"{EURO_TO_CURRENCY} converts Euro to Lire: the lower display",
            EURO_TO_CURRENCY,
            said=[f"Risultato {LIRE_100}"],
        )
        self.press(
            f"{CURRENCY_TO_EURO} converts Lire to Euro: the lower display",
            CURRENCY_TO_EURO,
            said=[f"Risultato {EURO_100}"],
        )
        self.press(
            "Tab to the lower display: its role and value",
            "Tab",
            said=[f"Risultato {READ_ONLY_TEXT}", EURO_100],
        )
        self.press(
            "Shift+Tab to the upper display: its role and value",
            "shift+Tab",
            said=[f"Importo {READ_ONLY_TEXT}", "100"],
        )
        self.press("+ empties the upper display", "plus", said=["Importo vuoto"])
        self.press("50 and Enter: the sum", "5", "0", "Return", said=["Importo 150"])


if __name__ == "__main__":
    sys.exit(main(OrcaTest))
