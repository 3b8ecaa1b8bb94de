// SPDX-License-Identifier: GPL-3.0-or-later
// The shell answers Eval and takes screenshots for any caller on its bus only in
// unsafe mode; the tests read windows and the screen that way, and give input
// through org.gnome.Mutter.RemoteDesktop.
// Written as GNOME Shell 45 and later load extensions; the tests turn it into
// the older form for earlier shells (gnome_desktop.legacy_extension).
import * as Main from 'resource:///org/gnome/shell/ui/main.js';

export default class UnsafeMode {
    enable() {
        global.context.unsafe_mode = true;
        // The shell has just told the user in a banner, which would take the
        // keyboard focus from the program under test and cover the top bar: it
        // is the only notification there is.
        for (const source of Main.messageTray.getSources()) {
            for (const notification of [...source.notifications])
                notification.destroy();
        }
    }

    disable() {
        global.context.unsafe_mode = false;
    }
}
