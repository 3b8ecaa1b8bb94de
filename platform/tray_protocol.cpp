// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tray_protocol.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSystemTrayIcon>

namespace kovra {

namespace {

// How long the watcher may take to answer; no answer in time counts as no host.
constexpr int kBusTimeoutMs = 2000;

// Whether the watcher says that a host, the part that shows the icons, is
// registered with it.
bool StatusNotifierHostRegistered() {
    if (!StatusNotifierWatcherPresent())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kStatusNotifierWatcher, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get");
    get << QString(kStatusNotifierWatcher) << QString("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, kBusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
}

TrayProtocol Decide() {
    const TrayProtocol protocol =
        StatusNotifierHostRegistered() ? TrayProtocol::StatusNotifierItem : TrayProtocol::XEmbed;
    // Qt's first tray call, which makes its own choice now, from the same state.
    QSystemTrayIcon::isSystemTrayAvailable();
    return protocol;
}

}  // namespace

TrayProtocol ProcessTrayProtocol() {
    static const TrayProtocol protocol = Decide();
    return protocol;
}

bool StatusNotifierWatcherPresent() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() &&
           bus.interface()->isServiceRegistered(kStatusNotifierWatcher).value();
}

}  // namespace kovra
