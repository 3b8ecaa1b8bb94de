#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kovra for screen-reader and keyboard-only users, and copying a result, on a
real X server.

Each scenario starts Xvfb, openbox and a private session bus with the
accessibility bus turned on before the program starts, as a desktop does when a
screen reader runs; the program is started from its desktop entry. Its three
windows are read over AT-SPI as a screen reader reads them (accessible names,
roles, states, relations, the text of edit boxes) and compared with what the
screen shows (OCR). A currency is chosen with the keyboard alone (xdotool), and
results are copied with Ctrl+C and the displays' "Copia" and read back from the
X clipboard (xclip) while the program runs.

Every step leaves a screenshot in OUT/e2e-screenshots/desktop-citizen/.

Usage: desktop_citizen_e2e.py --cmake CMAKE --build-dir BUILD --out OUT
       desktop_citizen_e2e.py --installed PREFIX --out OUT
Exit status: 0 passed, 1 failed, 77 skipped (tools missing, outside CI).
"""

import difflib
import re
import sys

from accessibility import Application, find, find_one
from desktop import Failure, wait_for
from harness import EndToEnd, main
from layout import (
    APPLICATION,
    CAPTION,
    CURRENCIES,
    DEFAULT_RATE_LINES,
    DEFAULT_RATES,
    HELP_MENU,
    KEYPAD_CAPTIONS,
    LIRA_CHOSEN,
    MAIN_MENU,
    MENU_BAR,
    SB_CLEAR,
    SB_CONV1,
    rates_file,
)
from program import Kovra
from screen import text_in
from x_desktop import TOOLS as X_TOOLS

# Roles of controls a user acts on: each must carry a name.
CONTROL_ROLES = {
    "push button",
    "spin button",
    "text",
    "entry",
    "password text",
    "menu item",
    "check box",
    "radio button",
    "toggle button",
    "combo box",
    "slider",
    "link",
}

# Choosing the Yen row at 125,5 with the keyboard. 125.5 is exact in binary, so
# the rate line's fifteen digits are 1.25500000000000.
YEN_RATE = "125,5"
YEN_CHOSEN = b"Yen\r\n 1.25500000000000E+0002\r\n0\r\nFlgjapan.ico\r\n"

# 100 and 42 Euro in Lire at 1936,27, without decimals, in the it_IT locale.
LIRE_100 = "193.627"
LIRE_42 = "81.323"


def plain(text):
    return re.sub(r"\s+", "", text)


def reads_as(reading, text):
    """Whether an OCR reading of a control shows text: text within the reading
    (a glyph or the control's frame may add a character), or, for a long line,
    nearly all of it (the OCR engine mistakes a character or two in 20)."""
    seen, wanted = plain(reading), plain(text)
    return bool(wanted) and (
        wanted in seen
        or len(wanted) >= 20
        and difflib.SequenceMatcher(None, seen, wanted).ratio() >= 0.9
    )


def unnamed(tree):
    """The pictures and the controls that can be acted on that have no name."""

    def acted_on(node):
        return (
            node.role in CONTROL_ROLES
            or set(node.actions) - {"SetFocus"}
            or {"focusable", "editable"} <= node.states
        )

    return [
        node for node in tree if (node.role == "image" or acted_on(node)) and not node.name.strip()
    ]


# The displays' accessible names, after their role.
DISPLAY_NAMES = ["Importo", "Risultato"]


def shown_text(display):
    """The text a display shows: the text of its Text interface, as it is named
    after its role."""
    return display.text


def is_display(node):
    """Whether node is one of the displays: read-only text fields named after
    their role."""
    return node.role == "text" and node.name in DISPLAY_NAMES


def focused(tree):
    found = [node for node in tree if "focused" in node.states]
    return found[0] if found else None


def eventually(predicate, timeout=5):
    """Whether predicate comes true within timeout seconds: for effects that
    follow a key press or a click a moment later."""
    try:
        return bool(wait_for("", predicate, timeout))
    except Failure:
        return False


class DesktopCitizenTest(EndToEnd):
    NAME = "desktop-citizen"
    TOOLS = X_TOOLS + ["xclip", "convert", "tesseract"]

    def __init__(self, args):
        super().__init__(args)
        self.app = None  # the program on the accessibility bus

    def scenarios(self):
        return [("walk", self.walk), ("keyboard", self.keyboard), ("copy", self.copy)]

    # --- steps shared by the scenarios ----------------------------------------

    def start(self, name):
        """The program with both data files (the Lira row chosen), so that it
        starts without a message, on a desktop with the accessibility bus on;
        its main window's tree once the first activation ran."""
        self.new_desktop("x", tray=None)
        kovra = Kovra(self, self.desktop, self.new_home(name, LIRA_CHOSEN))
        kovra.find_main()
        self.app = Application.wait(self.desktop.accessibility, APPLICATION)
        return kovra, self.main_window()

    def main_window(self):
        return self.app.window(CAPTION, "frame")

    def keys(self, window, *keys):
        """Keys pressed in an X window, made active first so that they reach it."""
        self.desktop.activate(window["id"])
        self.desktop.key(*keys)

    def open_table(self, kovra):
        """ "&Nazioni" as a keyboard user opens it: Alt+M, then N."""
        self.keys(kovra.main, "alt+m", "n")
        window = kovra.wait_window("the currency table", "dialog", "Nazioni")

        def with_focus():
            tree = self.app.window("Nazioni", "dialog")
            return tree if focused(tree) else None

        return window, wait_for("the focus in the currency table", with_focus)

    def keep_outline(self, tree, name):
        """The tree as read, in the logs, for whoever looks into a failure."""
        (self.logs / f"{self.scenario_name}-{name}.txt").write_text(tree.outline() + "\n")

    def check_all_named(self, tree, what):
        missing = unnamed(tree)
        self.check(
            not missing,
            f"{what}: every picture and every control that can be acted "
            f"on has a name (without: {', '.join(map(str, missing)) or 'none'})",
        )

    def check_shown(self, shot, nodes, what):
        """Each node's name is what the screen shows in its place (OCR; also
        read with light and dark swapped and inside the control's frame)."""
        wrong = []
        for node in nodes:
            readings = []

            def read():
                for box in (node.extents, inset(node.extents)):
                    for light_on_dark in (False, True):
                        readings.append(text_in(shot, box, "\n" not in node.name, light_on_dark))
                        yield reads_as(readings[-1], node.name)

            if not any(read()):
                wrong.append(f"{node.name!r} read as {readings}")
        self.check(
            not wrong,
            f"{what}: the names of {len(nodes)} labels and buttons are the "
            f"texts on the screen ({'; '.join(wrong) or 'all read'})",
        )

    def focus_moves(self, window, key, tree_of, what):
        """Presses key; the tree once the focus has left the control that held it."""
        before = focused(tree_of()).path
        self.keys(window, key)

        def moved():
            tree = tree_of()
            now = focused(tree)
            return tree if now is not None and now.path != before else None

        return wait_for(f"the focus to move ({what})", moved)

    # --- Scenario 1: the three windows over AT-SPI ----------------------------

    def walk(self):
        """Names, relations and texts of the main window, the currency table and
        the about box, opened from the keyboard."""
        kovra, window = self.start("walk")
        shot = self.shot("main-window")
        self.keep_outline(window, "main-window")
        self.check_all_named(window, "main window")
        images = sorted(node.name for node in find(window, "image"))
        self.check(
            images == ["Euro", "Lira"],
            f'the flag is named after the currency, Lira, and the Euro picture "Euro" '
            f"({images})",
        )
        spinner = find_one(window, "spin button")
        label = find_one(window, "label", "Decimali")
        self.check(
            spinner.name == "Decimali"
            and spinner.relations.get("labelled-by") == [label.path]
            and label.relations.get("label-for") == [spinner.path],
            f'the spinner is named "Decimali" and labelled by the label "Decimali" '
            f"({spinner.name!r}, {spinner.relations})",
        )
        self.check(spinner.text == "0", f"the spinner's text is its value, 0 ({spinner.text!r})")

        labels = [node for node in find(window, "label") if "focusable" not in node.states]
        buttons = find(window, "push button")
        names = sorted(node.name for node in labels + buttons)
        known = sorted(
            ["Lira", "Euro", "1.936", "1 EURO=", "Decimali", "Exit", "Lira -> Euro", "Euro -> Lira"]
            + KEYPAD_CAPTIONS
        )
        self.check(
            names == known, f"labels and buttons carry the texts the window shows " f"({names})"
        )
        # Single characters are too small for the OCR engine; their names were
        # compared with the keypad's captions above.
        self.check_shown(
            shot, [node for node in labels + buttons if len(node.name) > 1], "main window"
        )
        displays = [node for node in window if is_display(node)]
        said = [(d.name, d.text, {"read-only", "focusable"} <= d.states) for d in displays]
        self.check(
            said == [(name, "", True) for name in DISPLAY_NAMES],
            f'the two displays are read-only texts named "Importo" and "Risultato" and show '
            f"empty texts ({said})",
        )
        menu_items = sorted(node.name for node in find(window, "menu item"))
        captions = [item.replace("&", "") for item in MENU_BAR + MAIN_MENU + HELP_MENU]
        self.check(
            menu_items == sorted(captions),
            f"the menus and their items are named after their captions ({menu_items})",
        )

        self.walk_table(kovra)
        self.walk_about(kovra)

    def walk_table(self, kovra):
        window, table = self.open_table(kovra)
        self.shot("currency-table")
        self.keep_outline(table, "currency-table")
        self.check_all_named(table, "currency table")
        rows = self.table_rows(table)
        self.check(
            [name for name, _ in rows] == [[c, c, c] for c in CURRENCIES],
            f"the picture, rate box and button of each row are named after its "
            f"currency ({[name for name, _ in rows]})",
        )
        rates = [text for _, text in rows]
        self.check(
            rates == [line.decode() for line in DEFAULT_RATE_LINES[: len(CURRENCIES)]],
            f"each rate box holds its rate as its text, not its name ({rates})",
        )
        free_name = find(table, "text")[-1]
        self.check(
            free_name.name != "" and free_name.text == "",
            f"the free row's name box is named ({free_name.name!r}) and empty",
        )

        # The free row's name, typed as a keyboard user does: Shift+Tab from
        # the first rate box wraps round to the name box, the last.
        table = self.focus_moves(
            window,
            "shift+Tab",
            lambda: self.app.window("Nazioni", "dialog"),
            "to the free row's name",
        )
        self.require(
            focused(table).name == free_name.name,
            f"Shift+Tab reaches the free row's name box ({focused(table)})",
        )
        self.desktop.type("Corona")

        def renamed():
            tree = self.app.window("Nazioni", "dialog")
            return tree if self.table_rows(tree)[-1][0] == ["Corona"] * 3 else None

        table = wait_for("the free row to take the typed name", renamed)
        self.shot("free-row-named")
        self.check(
            True, 'the free row\'s picture, rate box and button are named "Corona", ' "as typed"
        )
        self.check_all_named(table, "currency table with a named free row")
        self.keys(window, "alt+F4")
        kovra.wait_gone("the currency table", window)

    @staticmethod
    def table_rows(table):
        """Per row of the table: the names of its picture, rate box and button,
        and the rate box's text."""
        images, boxes, buttons = (find(table, role) for role in ("image", "text", "push button"))
        return [
            ([image.name, box.name, button.name], box.text)
            for image, box, button in zip(images, boxes, buttons)
        ]

    def walk_about(self, kovra):
        # "?" has no mnemonic: Alt+M opens "Main", Right moves to "?", whose
        # first item is "Info"; Down reaches "About".
        self.keys(kovra.main, "alt+m", "Right", "Down")
        self.shot("about-chosen")
        self.desktop.key("Return")
        window = kovra.wait_window("the about box", "dialog", "Autore")
        about = self.app.window("Autore", "dialog")
        shot = self.shot("about")
        self.keep_outline(about, "about-box")
        self.check_all_named(about, "about box")
        image = find_one(about, "image")
        self.check(
            image.name == "Kovra", f'the about box\'s picture is named "Kovra" ' f"({image.name!r})"
        )
        self.check_shown(
            shot,
            find(about, "label") + find(about, "text") + find(about, "push button"),
            "about box",
        )
        self.keys(window, "Return")
        kovra.wait_gone("the about box", window)
        self.check(True, "Return closes the about box")

    # --- Scenario 2: a selection with the keyboard alone ----------------------

    def keyboard(self):
        """The Yen row chosen at a typed rate with keys only: Alt+M N, Tab to
        the Yen rate box, the rate, Enter; the table closed with Alt+F4."""
        kovra, _ = self.start("keyboard")
        window, table = self.open_table(kovra)
        self.shot("currency-table")

        def table_tree():
            return self.app.window("Nazioni", "dialog")

        for _ in range(len(CURRENCIES)):
            if focused(table).name == "Yen":
                break
            table = self.focus_moves(window, "Tab", table_tree, "to the next rate box")
        box = focused(table)
        self.require(
            box.name == "Yen" and box.role == "text", f"Tab reaches the Yen row's rate box ({box})"
        )
        self.desktop.key("ctrl+a")
        self.desktop.type(YEN_RATE)
        wait_for("the typed rate in the box", lambda: focused(table_tree()).text == YEN_RATE)
        self.shot("yen-rate-typed")
        self.desktop.key("Return")

        settings = kovra.workdir / "money.vlt"
        eventually(lambda: settings.read_bytes() == YEN_CHOSEN)
        self.check(
            settings.read_bytes() == YEN_CHOSEN,
            f"Enter in the Yen rate box writes the selection to money.vlt "
            f"({settings.read_bytes()!r}, expected {YEN_CHOSEN!r})",
        )
        self.shot("yen-chosen")
        self.check(
            self.desktop.viewable(window["id"]) and "showing" in table_tree().states,
            "the table stays open after Enter",
        )

        self.keys(window, "alt+F4")
        kovra.wait_gone("the currency table", window)
        rates = (kovra.workdir / "nazioni.vlt").read_bytes()
        lines = list(DEFAULT_RATE_LINES)
        lines[CURRENCIES.index("Yen")] = YEN_RATE.encode()
        expected = rates_file(lines)
        self.check(
            rates == expected and rates != DEFAULT_RATES,
            f"Alt+F4 closes the table and saves the typed rate in nazioni.vlt " f"({rates!r})",
        )

        def chosen():
            tree = self.main_window()
            names = {node.name for node in tree if node.role in ("label", "image", "push button")}
            return tree if {"Yen -> Euro", "Euro -> Yen"} <= names else None

        main_tree = wait_for("the main window to show the Yen", chosen)
        self.shot("main-window-yen")
        labels = sorted(
            node.name for node in find(main_tree, "label") if "focusable" not in node.states
        )
        self.check(
            labels == sorted(["Yen", "Euro", YEN_RATE, "1 EURO=", "Decimali"]),
            f"the main window's labels show the Yen at {YEN_RATE} ({labels})",
        )
        flag = [node.name for node in find(main_tree, "image") if node.name != "Euro"]
        self.check(flag == ["Yen"], f'the flag is named "Yen" ({flag})')

    # --- Scenario 3: copying a result -----------------------------------------

    def copy(self):
        """Ctrl+C and the displays' "Copia", read back from the X clipboard."""
        kovra, _ = self.start("copy")
        self.desktop.activate(kovra.main["id"])
        self.desktop.type("100")
        self.wait_displays("100", "")
        kovra.click_main(SB_CONV1)
        upper, lower = self.wait_displays("100", LIRE_100)
        shot = self.shot("converted")
        self.check(
            any(
                reads_as(text_in(shot, box, True, True), LIRE_100)
                for box in (lower.extents, inset(lower.extents))
            ),
            f"the lower display shows {LIRE_100}, the text a screen reader gets",
        )

        self.keys(kovra.main, "ctrl+c")
        self.check_clipboard(LIRE_100, "Ctrl+C copies the lower display")
        self.check(
            shown_text(self.displays()[0]) == "100", "Ctrl+C types nothing into the upper display"
        )

        self.copia(kovra, upper, "100", "the upper display")

        # The focus in the decimals box.
        tree = self.main_window()
        for _ in range(2):
            tree = self.focus_moves(kovra.main, "Tab", self.main_window, "towards the decimals")
        spinner = find_one(tree, "spin button")
        self.require(
            focused(tree).path in [node.path for node in spinner],
            f"Tab, Tab takes the focus to the decimals box ({focused(tree)})",
        )
        # Tab selects the box's text, and Ctrl+C copies that selection, as in any
        # edit box; End leaves nothing selected, and Ctrl+C copies the result.
        self.keys(kovra.main, "ctrl+c")
        self.check_clipboard("0", "Ctrl+C in the decimals box with its text selected copies it")
        self.keys(kovra.main, "End", "ctrl+c")
        self.check_clipboard(
            LIRE_100, "Ctrl+C in the decimals box with nothing selected copies " "the result"
        )
        self.check(
            find_one(self.main_window(), "spin button").text == "0"
            and shown_text(self.displays()[0]) == "100",
            "and changes neither the decimals nor the upper display",
        )

        # The lower display empty: "C" clears both, the upper one is typed again.
        kovra.click_main(SB_CLEAR)
        self.wait_displays("", "")
        for _ in range(2):
            self.focus_moves(kovra.main, "shift+Tab", self.main_window, "to the upper display")
        self.desktop.type("42")
        self.wait_displays("42", "")
        self.shot("upper-only")
        self.keys(kovra.main, "ctrl+c")
        self.check_clipboard("42", "with the lower display empty, Ctrl+C copies the upper one")

        kovra.click_main(SB_CONV1)
        _, lower = self.wait_displays("42", LIRE_42)
        self.focus_moves(kovra.main, "Tab", self.main_window, "to the lower display")
        self.copia(kovra, lower, LIRE_42, "the lower display", key="Menu")

    def displays(self):
        """The upper and the lower display."""
        return [node for node in self.main_window() if is_display(node)]

    def wait_displays(self, upper, lower):
        """The two displays once their names are upper and lower."""

        def showing():
            displays = self.displays()
            return displays if [shown_text(node) for node in displays] == [upper, lower] else None

        return wait_for(f"the displays to show {upper!r} and {lower!r}", showing)

    def check_clipboard(self, expected, what):
        """Waits for expected on the clipboard; every copy in these scenarios
        puts a text there that differs from the one before."""
        eventually(lambda: self.desktop.clipboard() == expected)
        found = self.desktop.clipboard()
        self.check(
            found == expected, f"{what}: the clipboard holds {found!r} " f"(expected {expected!r})"
        )

    def copia(self, kovra, display, expected, what, key=None):
        """Opens the display's context menu, with a right click or with key on
        the focused display, and chooses its only entry, "Copia"."""
        if key:
            self.keys(kovra.main, key)
        else:
            self.desktop.click(*centre(display.extents), button=3)
        popup = kovra.wait_window(f"the context menu of {what}", "popup")
        box = inset((popup["x"], popup["y"], popup["w"], popup["h"]))
        said = None

        def drawn():
            nonlocal said
            said = text_in(self.scratch_shot(), box)
            return said == "Copia"

        eventually(drawn)
        self.shot(f"context-menu-{'key' if key else 'click'}")
        self.check(
            said == "Copia",
            f'the context menu of {what} has one entry, "Copia" ' f"(read: {said!r})",
        )
        self.desktop.key("Down", "Return")
        kovra.wait_gone("the context menu", popup)
        self.check_clipboard(expected, f'"Copia" copies {what}')


def centre(extents):
    x, y, w, h = extents
    return x + w // 2, y + h // 2


def inset(extents, by=2):
    x, y, w, h = extents
    return x + by, y + by, w - 2 * by, h - 2 * by


if __name__ == "__main__":
    sys.exit(main(DesktopCitizenTest))
