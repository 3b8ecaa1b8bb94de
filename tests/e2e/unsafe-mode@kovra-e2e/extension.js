// SPDX-License-Identifier: GPL-3.0-or-later
// The shell answers Eval and takes screenshots for any caller on its bus only in
// unsafe mode; the tests read windows and the screen that way, and give input
// through org.gnome.Mutter.RemoteDesktop.
import * as MessageTray from 'resource:///org/gnome/shell/ui/messageTray.js';

export default class UnsafeMode {
    enable() {
        global.context.unsafe_mode = true;
        // The shell has just told the user in a banner, which would take the
        // keyboard focus from the program under test and cover the top bar.
        for (const notification of MessageTray.getSystemSource().notifications)
            notification.destroy();
    }

    disable() {
        global.context.unsafe_mode = false;
    }
}
