# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra as the end-to-end tests expect it: its controls, with their accessible
names and the places of its layout, its menus and the bytes of its data files."""

import pathlib
from typing import NamedTuple


class Control(NamedTuple):
    """A control as a screen reader finds it (its accessible role and name) and
    where the layout puts it in its window (left, top, width, height at 96 dpi).
    The program driver finds it by name and clicks it where the accessibility
    bus says it is; the layout's place is what it is expected at, and what
    screenshot checks look at. A part of a control with no object of its own
    (within: that control) is found by that control's name, and lies inside it
    as the layout places both."""

    role: str
    name: str
    place: tuple
    within: "Control" = None


# The numbers use "," for the decimal separator, as the defaults of the currency
# table are written.
LOCALE = "it_IT.UTF-8"

# Client areas (width, height) at 96 dpi.
MAIN_CLIENT = (294, 244)  # below the menu bar
TABLE_CLIENT = (206, 375)
ABOUT_CLIENT = (297, 269)
# The main window's controls, below the menu bar, with the Lira chosen.
# The displays read as read-only text fields.
ST_DISPLAY = Control("text", "Importo", (15, 32, 130, 17))
ST_DISPLAY1 = Control("text", "Risultato", (15, 184, 130, 17))
SB_CONV1 = Control("push button", "Euro -> Lira", (163, 40, 121, 25))
# The same before any currency is chosen: its caption names none.
SB_CONV1_NO_CURRENCY = SB_CONV1._replace(name="Euro -> ")
SB_CLEAR = Control("push button", "C", (80, 128, 25, 25))
ED_DECIMALI = Control("spin button", "Decimali", (184, 200, 25, 21))
# The decimals' arrows: part of the spin button, with no object of their own.
UP_DOWN1 = Control(None, None, (209, 200, 15, 21), within=ED_DECIMALI)
KEYPAD = {
    digit: Control("push button", digit, (left, 56, 25, 25))
    for digit, left in (("1", 32), ("2", 56), ("3", 80))
}
# The currency table's Lira row: its rate and its button, both named after it.
ED_ITALIA = Control("text", "Lira", (56, 7, 57, 21))
LIRA_BUTTON = Control("push button", "Lira", (136, 5, 25, 25))
ABOUT_OK = Control("push button", "OK", (111, 233, 75, 25))
# The keypad's captions, row by row.
KEYPAD_CAPTIONS = [
    "1",
    "2",
    "3",
    "+",
    "4",
    "5",
    "6",
    "-",
    "7",
    "8",
    "9",
    "/",
    "0",
    ",",
    "C",
    "*",
    "00",
    "000",
    "=",
]
# The currency table's rows, top to bottom.
CURRENCIES = [
    "Lira",
    "Dollaro",
    "FrancoF",
    "Marco",
    "Peseta",
    "FiorinoO",
    "Sterlina",
    "Yen",
    "FrancoB",
    "FrancoS",
    "Freedom",
]
MENU_BAR = ["&Main", "?"]
MAIN_MENU = ["&Nazioni", "SysTray", "&Exit"]
HELP_MENU = ["Info", "About"]
TRAY_MENU = ["Visualizza", "Chiudi"]

# The name the program registers under on the accessibility bus.
APPLICATION = "Kovra"
# The program's texts: the window caption after the first activation, the
# tray icon's title and tool tip, what "Info" says when the read-me is not
# shown.
CAPTION = "Kovra V2.0 By Tessaro"
TITLE = "Kovra"
TOOL_TIP = "Kovra 2.0"
README_NOT_OPENED = "Impossibile aprire ReadMe.txt"
README_MISSING = "File ReadMe.txt non trovato"

WHITE = "rgb(255,255,255)"
LIME = "rgb(0,255,0)"

# The settings file after choosing the Lira row, two steps of the spinner and
# "&Exit": 48 bytes.
SETTINGS_AFTER_EXIT = (
    pathlib.Path(__file__).resolve().parent.parent / "support" / "worked_example.vlt"
).read_bytes()
# The same right after the choice, with the decimals still at 0.
SETTINGS_AFTER_CHOICE = SETTINGS_AFTER_EXIT.replace(b"\r\n2\r\n", b"\r\n0\r\n")
# The rates of the currency table's defaults, one per line, as the file holds them.
DEFAULT_RATE_LINES = [
    b"1936,27",
    b"1,170",
    b"6,559",
    b"1,95583",
    b"166,386",
    b"2,203",
    b"0,71",
    b"130,960",
    b"40,339",
    b"1,61",
    b"0",
    b"",
]


def rates_file(lines=DEFAULT_RATE_LINES):
    """The bytes of nazioni.vlt holding these twelve lines."""
    return b"".join(line + b"\r\n" for line in lines)


DEFAULT_RATES = rates_file()

# The data files once the Lira row was chosen and the table closed: a start
# with them shows no message.
LIRA_CHOSEN = {"money.vlt": SETTINGS_AFTER_CHOICE, "nazioni.vlt": DEFAULT_RATES}
