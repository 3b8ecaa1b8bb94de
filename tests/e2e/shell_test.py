# SPDX-License-Identifier: GPL-3.0-or-later
"""The tray scenarios that every real shell runs, declared once (SCENARIOS),
over the desktop interface of shell_desktop.ShellDesktop: the program started
as the desktop's session starts it (its XDG_CURRENT_DESKTOP, so that Qt loads
the desktop's platform theme), "SysTray" into exactly one item with its
picture, title, tool tip and menu, the host's own menu through a real right
click, "Chiudi" over the currency table with an edited rate, the host killed
under the hidden window and started again, and a host that starts after a
"SysTray" that found none.

A test of a shell derives from ShellTest and names its DESKTOP (a ShellDesktop
class); scenarios of its own follow the shared ones (own_scenarios). Used by
gnome_x11_e2e.py, gnome_wayland_e2e.py, xfce_e2e.py, plasma_e2e.py,
lxqt_e2e.py, mate_e2e.py, cinnamon_e2e.py and, for the XEmbed steps,
tray_x11_e2e.py.
"""

import time

from desktop import wait_for, wait_single, wait_steady
from harness import EndToEnd, snapshot
from layout import LIRA_CHOSEN, MAIN_MENU, TRAY_MENU
from program import Kovra
from shell_desktop import ShellDesktop
from x_desktop import XDesktop

# The hidden window must be back this soon after the shell's tray dies.
BACK_WITHIN = 1.0

# The shared scenarios: their names and the ShellTest methods that run them.
SCENARIOS = [
    ("menu", "menu"),
    ("host-restart", "host_restart"),
    ("host-later", "host_later"),
]


class ShellTest(EndToEnd):
    # The ShellDesktop class of the shell under test.
    DESKTOP = None
    # How the checks name the host's death (kill_tray).
    HOST_GOES = "the host is killed"

    def scenarios(self):
        shared = [(name, getattr(self, method)) for name, method in SCENARIOS]
        return (shared if self.DESKTOP else []) + self.own_scenarios()

    def own_scenarios(self):
        """(name, function) of the test's scenarios beyond the shared ones."""
        return []

    # --- steps ----------------------------------------------------------------

    def start(self, name, **extra_env):
        """The program started (start_program), its window brought forward as
        the user does before using it: a shell may start it behind the focus
        of its own windows."""
        kovra = self.start_program(name, **extra_env)
        if isinstance(self.desktop, ShellDesktop):
            self.desktop.restore(kovra)
        return kovra

    def start_program(self, name, **extra_env):
        """The program in a working directory with both data files, so that it
        starts without a message, with the desktop session's
        XDG_CURRENT_DESKTOP; once its first activation ran and its window
        keeps its place."""
        current = getattr(self.desktop, "CURRENT_DESKTOP", None)
        if current:
            extra_env = {"XDG_CURRENT_DESKTOP": current, **extra_env}
        kovra = Kovra(self, self.desktop, self.new_home(name, LIRA_CHOSEN), **extra_env)
        kovra.find_main()
        kovra.wait_activated()
        kovra.settle_main("the main window in its place")
        return kovra

    def shown(self, kovra):
        return kovra.screen.current(kovra.main) is not None

    def own_items(self):
        """Whether the shell registers items of its own (Plasma's)."""
        return getattr(self.desktop, "SHELL_ITEMS", False)

    def systray(self, kovra):
        """ "SysTray" with a tray: the window hides."""
        kovra.open_menu(MAIN_MENU.index("SysTray"), MAIN_MENU)
        wait_for("the main window to hide", lambda: not self.shown(kovra))

    def to_tray_sni(self, kovra, step):
        """ "SysTray": the window hides behind exactly one StatusNotifierItem, the
        program's, with its picture, title, tool tip and menu, and no XEmbed icon."""
        self.systray(kovra)
        item = self.check_one_item(self.desktop.sni, kovra, step, shell_items=self.own_items())
        properties = self.desktop.sni.properties(item)
        self.check(
            bool(properties.get("IconPixmap") or properties.get("IconName")),
            f"the item has a picture ({len(properties.get('IconPixmap') or [])} pixmaps, "
            f"name {properties.get('IconName')!r})",
        )
        if isinstance(self.desktop, XDesktop):
            self.check(
                not kovra.windows("icon"), "the program docks no XEmbed icon beside its item"
            )
        return item

    def kill_tray(self, kovra, what):
        """Kills the shell's tray while the window hides behind its icon: the
        window is shown again within BACK_WITHIN seconds."""
        killed = time.monotonic()
        self.desktop.kill_tray()
        wait_for("the window to come back", lambda: self.shown(kovra), timeout=5)
        took = time.monotonic() - killed
        self.log(f"  the window came back {took:.2f} s after {what}")
        self.check(took <= BACK_WITHIN, f"{what}: the window is back within {BACK_WITHIN:g} s")
        self.shot("tray-killed")

    def host_menu(self, kovra, step):
        """A real right click on the item: the host draws its menu, the program
        none; each entry's point on the screen."""
        entries = self.desktop.host_menu(kovra)
        self.shot(step)
        self.check(list(entries) == TRAY_MENU, f"a right click: the host draws {list(entries)}")
        self.check(not kovra.windows("popup"), "the program opens no menu of its own")
        return entries

    def choose_in_host_menu(self, kovra, label, step):
        """label picked with the pointer in the host's menu of the item."""
        self.desktop.click(*self.host_menu(kovra, step)[label])

    def visualizza(self, kovra, what):
        self.choose_in_host_menu(kovra, "Visualizza", "host-menu")
        kovra.settle_main('the window back after "Visualizza"')
        self.check(True, f'"Visualizza" in the menu of {what} gives the window back')
        self.shot("visualizza")

    def chiudi_over_table(self, kovra, rate, choose_chiudi):
        """The currency table open with rate (bytes) typed; choose_chiudi() picks
        "Chiudi" in the icon's menu: the program ends with 0, the rate saved."""
        settings = snapshot(kovra.workdir / "money.vlt")
        table = kovra.open_table()
        kovra.edit_rate(table, rate.decode())
        self.shot("rate-typed")
        choose_chiudi()
        self.check_ended(kovra, '"Chiudi"', "after-chiudi")
        self.check_table_saved(kovra, rate, settings)

    def count_items(self, kovra):
        sni = self.desktop.sni
        return len(sni.items_of(kovra.pid) if self.own_items() else sni.items())

    # --- the shared scenarios -------------------------------------------------

    def menu(self):
        """The item; the host's menu through a real right click: "Visualizza"
        gives the window back; "Chiudi" with the table open and an edited rate
        saves it and ends the program with 0."""
        self.new_desktop(self.DESKTOP)
        kovra = self.start("menu")
        self.check(self.count_items(kovra) == 0, 'no item before "SysTray"')
        self.to_tray_sni(kovra, "item")
        self.visualizza(kovra, "the host")
        self.chiudi_over_table(
            kovra,
            b"1999,5",
            lambda: self.choose_in_host_menu(kovra, "Chiudi", "host-menu-over-table"),
        )

    def host_restart(self):
        """The host dies while the window is hidden: the window is back within
        1 s; the host starts again: exactly one item, whose picture and menu
        show, and whose "Chiudi" in the host's menu ends the program."""
        desktop = self.new_desktop(self.DESKTOP)
        kovra = self.start("host-restart")
        self.to_tray_sni(kovra, "item")
        self.kill_tray(kovra, self.HOST_GOES)
        desktop.start_tray()
        wait_single(
            "one item of the program's in the restarted host",
            lambda: len(desktop.sni.items_of(kovra.pid)),
        )
        self.check(
            self.count_items(kovra) == 1,
            f"the host restarts: exactly one item, the program's ({desktop.sni.items()})",
        )
        self.check(self.shown(kovra), "the window stays shown when the host is back")
        self.shot("host-restarted")
        kovra.find_main()
        kovra.settle_main("the main window in its place")
        desktop.restore(kovra)
        self.to_tray_sni(kovra, "item-again")
        self.choose_in_host_menu(kovra, "Chiudi", "host-menu-again")
        self.check_ended(kovra, '"Chiudi" in the restarted host', "after-chiudi")

    def host_later(self):
        """ "SysTray" before the host starts minimises the window, for good; the
        host starts, the user restores the window: the next "SysTray" hides it
        behind the program's item, whose "Visualizza" gives it back."""
        desktop = self.new_desktop(self.DESKTOP, host=False)
        kovra = self.start("host-later")
        kovra.open_menu(MAIN_MENU.index("SysTray"), MAIN_MENU)
        wait_steady(
            '"SysTray" without a tray to minimise the window, for good',
            lambda: desktop.minimised(kovra),
            True,
        )
        self.check(not desktop.sni.items_of(kovra.pid), '"SysTray" without a tray: minimised')
        self.shot("minimised")
        desktop.start_tray()
        self.check(not desktop.sni.items_of(kovra.pid), 'no item before the next "SysTray"')
        desktop.restore(kovra)
        kovra.settle_main("the window restored")
        self.to_tray_sni(kovra, "item-of-later-host")
        self.visualizza(kovra, "the host that came later")
