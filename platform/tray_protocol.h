// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two protocols through which Qt shows a tray icon on Linux, and which one
// this process uses.

#include <optional>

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

// Qt chooses its protocol at its first tray call and keeps it for the life of
// the process: StatusNotifierItem when the session bus has a watcher that
// declares and says that a host is registered, XEmbed otherwise (which on
// Wayland means no notification area at all). Its check waits for the
// watcher's answers without a bound of its own (the bus's 25 s), and so does
// each StatusNotifierItem icon that Qt shows: they are made only once the
// watcher has just answered (StatusNotifierWatch::WhenWatcherAnswers).

// Qt's protocol, chosen now if its first tray call was not made yet: by the
// watch's last answers, which Qt's check should find again.
TrayProtocol ProcessTrayProtocol();

// The protocol of a notification area that will show an icon now, without
// making Qt's choice: Qt's once chosen; else StatusNotifierItem when a host is
// there (SessionStatusNotifierWatch()), or XEmbed when an X11 tray is there
// while the watcher, if any, has answered. Otherwise nothing, so that a
// notification area that appears later is still used.
std::optional<TrayProtocol> FoundTrayProtocol();

// Whether Qt's tray icons go through the platform theme's own tray (LXQt's,
// Plasma's), which shows StatusNotifierItems only, rather than through Qt's
// XEmbed icons. Asked once Qt's protocol is chosen; the answer holds for the
// process.
bool PlatformThemeTray();

// Whether an X11 notification area (the owner of the tray selection of the X
// screen) is there now; false off X11.
bool XEmbedTrayPresent();

}  // namespace kovra
