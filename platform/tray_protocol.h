// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two protocols through which Qt shows a tray icon on Linux, and which one
// this process uses.

namespace kovra {

enum class TrayProtocol {
    // The icon is an X11 window docked into the panel: the program receives the
    // clicks on it and shows the icon's menu itself.
    XEmbed,
    // The icon is an item on the session bus (KDE, GNOME's AppIndicator, XFCE,
    // waybar): the host draws it and, given the item's exported menu, draws that
    // menu too.
    StatusNotifierItem,
};

// The protocol of this process's tray icons. Qt chooses it at its first tray
// call and keeps it for the life of the process: StatusNotifierItem when the
// session bus has a watcher with a host registered, XEmbed otherwise (which on
// Wayland means no notification area at all). The first call here asks the bus
// the same question and makes Qt's first tray call straight after, so that both
// answers agree; later calls give the same answer.
TrayProtocol ProcessTrayProtocol();

// The name a StatusNotifierItem watcher owns on the session bus.
inline constexpr char kStatusNotifierWatcher[] = "org.kde.StatusNotifierWatcher";

// Whether a StatusNotifierItem watcher is on the session bus: the notification
// area of that protocol, as far as a program can tell.
bool StatusNotifierWatcherPresent();

}  // namespace kovra
