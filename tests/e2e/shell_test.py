# SPDX-License-Identifier: GPL-3.0-or-later
"""The steps that the tray tests on the real shells share (tray_x11_e2e.py
with tint2 and gtk-sni-tray, gnome_x11_e2e.py, xfce_e2e.py, plasma_e2e.py,
and gnome_wayland_e2e.py through gnome_x11_e2e.py): the program started on
the desktop, "SysTray" into the tray, the tray killed under a hidden window, a
shell that starts after a "SysTray" that found no tray, and "Chiudi" with the
currency table open.

The desktop's sni (an sni.SniBus on its session bus) reads the
StatusNotifierItems; a shell's desktop also has start_tray() and kill_tray()
(GNOME's start_shell() and enable_extension() bring its tray back). Where a
step needs X (tray_later, XEmbed icons), the desktop derives from
x_desktop.XDesktop.
"""

import time

from desktop import wait_for
from harness import EndToEnd, snapshot
from layout import LIRA_CHOSEN, MAIN_MENU
from program import Kovra

# The hidden window must be back this soon after the shell's tray dies.
BACK_WITHIN = 1.0


class ShellTest(EndToEnd):
    def start(self, name, **extra_env):
        """The program in a working directory with both data files, so that it
        starts without a message; once its first activation ran."""
        kovra = Kovra(self, self.desktop, self.new_home(name, LIRA_CHOSEN), **extra_env)
        kovra.find_main()
        kovra.wait_activated()
        return kovra

    def shown(self, kovra):
        return kovra.screen.current(kovra.main) is not None

    def systray(self, kovra):
        """ "SysTray" with a tray: the window hides."""
        kovra.open_menu(MAIN_MENU.index("SysTray"), MAIN_MENU)
        wait_for("the main window to hide", lambda: not self.shown(kovra))

    def to_tray_sni(self, kovra, step):
        """ "SysTray": the window hides behind exactly one StatusNotifierItem, the
        program's, with its title, tool tip and menu, and no XEmbed icon."""
        self.systray(kovra)
        # Counted by owner: a shell's own items (Plasma's) are there too.
        item = self.check_one_item(self.desktop.sni, kovra, step, shell_items=True)
        self.check(not kovra.windows("icon"), "the program docks no XEmbed icon beside its item")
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

    def tray_later(self, kovra):
        """The shell's tray is not there yet: "SysTray" minimises the window. The
        tray starts, the user brings the window back, and the next "SysTray"
        hides it behind the program's item, whose "Visualizza" works."""
        desktop = self.desktop
        kovra.open_menu(MAIN_MENU.index("SysTray"), MAIN_MENU)
        wait_for(
            'the window minimised by "SysTray" without a tray',
            lambda: desktop.wm_state(kovra.main["id"])[0] == "Iconic",
        )
        self.check(not desktop.sni.items_of(kovra.pid), '"SysTray" without a tray: minimised')
        self.shot("minimised")
        desktop.start_tray()
        desktop.activate(kovra.main["id"])
        kovra.settle_main("the window restored")
        item = self.to_tray_sni(kovra, "item-of-later-tray")
        self.choose_in_item_menu(kovra, item, "Visualizza")
        kovra.settle_main('the window back after "Visualizza"')
        self.check(True, 'the tray that came later: "Visualizza" of its item gives the window back')

    def choose_in_item_menu(self, kovra, item, label):
        """Picks label in the item's menu over D-Bus, as a tray sends it; a
        shell whose tray draws the menu on a real right click does that instead."""
        self.desktop.sni.menu_click(item, label)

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
