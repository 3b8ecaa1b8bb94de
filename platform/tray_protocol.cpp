// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tray_protocol.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/status_notifier_watch.h"

namespace kovra {

namespace {

std::optional<TrayProtocol>& Chosen() {
    static std::optional<TrayProtocol> chosen;
    return chosen;
}

// The X screen of the display the program is on: the number after the dot of
// DISPLAY, 0 without one.
int ScreenNumber() {
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.lastIndexOf('.');
    const qsizetype colon = display.lastIndexOf(':');
    return dot > colon ? display.mid(dot + 1).toInt() : 0;
}

}  // namespace

TrayProtocol ProcessTrayProtocol() {
    if (!Chosen()) {
        Chosen() = SessionStatusNotifierWatch().HostPresent() ? TrayProtocol::StatusNotifierItem
                                                              : TrayProtocol::XEmbed;
        // Qt's first tray call, which makes its own choice now, from the same state.
        QSystemTrayIcon::isSystemTrayAvailable();
    }
    return *Chosen();
}

std::optional<TrayProtocol> FoundTrayProtocol() {
    const StatusNotifierWatch& watch = SessionStatusNotifierWatch();
    if (Chosen())
        return Chosen();
    if (watch.HostPresent())
        return TrayProtocol::StatusNotifierItem;
    if (watch.Settled() && XEmbedTrayPresent())
        return TrayProtocol::XEmbed;
    return std::nullopt;
}

bool PlatformThemeTray() {
    // Qt asks a platform tray for the platform menu of an icon's menu, even
    // while the icon is not shown; its own XEmbed icons need none. A probe icon
    // and menu tell, without showing anything.
    static const bool themeTray = [] {
        QSystemTrayIcon probe;
        QMenu menu;
        const QPlatformMenu* before = menu.platformMenu();
        probe.setContextMenu(&menu);
        return menu.platformMenu() != before;
    }();
    return themeTray;
}

bool XEmbedTrayPresent() {
    // Other platforms may offer the X11 interface without an X connection.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr ||
        x11->connection() == nullptr)
        return false;
    xcb_connection_t* connection = x11->connection();
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(ScreenNumber());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 1, uint16_t(selection.size()), selection.data()), nullptr),
        &free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom),
                                      nullptr),
        &free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace kovra
