// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/accessibility_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QGuiApplication>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace kovra {

namespace {

constexpr int kAnswerMs = 500;
constexpr char kLauncher[] = "org.a11y.Bus";
constexpr char kLauncherPath[] = "/org/a11y/bus";
// An address of no transport at all: libdbus refuses it at once, so Qt's
// accessibility never connects. Qt takes AT_SPI_BUS_ADDRESS over every other
// way to the bus.
constexpr char kNoBus[] = "none:";

// The session bus's reply to call, or nothing when none came in time.
std::optional<QDBusMessage> Ask(const QDBusMessage& call) {
    QDBusPendingCallWatcher pending(QDBusConnection::sessionBus().asyncCall(call, kAnswerMs));
    if (!pending.isFinished()) {
        QEventLoop loop;
        QObject::connect(&pending, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const QDBusMessage reply = pending.reply();
    if (reply.type() == QDBusMessage::ErrorMessage &&
        (reply.errorName() == "org.freedesktop.DBus.Error.NoReply" ||
         reply.errorName() == "org.freedesktop.DBus.Error.Timeout"))
        return std::nullopt;
    return reply;
}

QDBusMessage LauncherCall(const char* interface, const char* method) {
    return QDBusMessage::createMethodCall(kLauncher, kLauncherPath, interface, method);
}

// Whether a bus at address answers the first line of a client's greeting in
// time. Only local sockets are checked (every desktop's accessibility bus is
// one); a socket that refuses the connection fails Qt at once too, so it
// counts as answering.
bool BusAnswers(const QString& address) {
    const QString first = address.section(';', 0, 0);
    if (!first.startsWith("unix:"))
        return true;
    sockaddr_un peer{};
    peer.sun_family = AF_UNIX;
    QByteArray path;
    bool abstract = false;
    for (const QString& field : first.mid(5).split(',')) {
        if (field.startsWith("path=")) {
            path = field.mid(5).toLocal8Bit();
        } else if (field.startsWith("abstract=")) {
            path = field.mid(9).toLocal8Bit();
            abstract = true;
        }
    }
    const qsizetype start = abstract ? 1 : 0;  // an abstract name starts with a zero byte
    if (path.isEmpty() || start + path.size() >= qsizetype(sizeof peer.sun_path))
        return true;
    std::memcpy(peer.sun_path + start, path.constData(), size_t(path.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + start + path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return true;
    bool answered = true;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), length) == 0 || errno == EAGAIN) {
        // The credentials byte, then the request a libdbus client starts with.
        const QByteArray greeting = QByteArray(1, '\0') + "AUTH EXTERNAL " +
                                    QByteArray::number(qulonglong(getuid())).toHex() + "\r\n";
        pollfd wait{fd, POLLOUT, 0};
        answered = poll(&wait, 1, kAnswerMs) > 0 &&
                   send(fd, greeting.constData(), size_t(greeting.size()), MSG_NOSIGNAL) ==
                       greeting.size();
        wait = pollfd{fd, POLLIN, 0};
        answered = answered && poll(&wait, 1, kAnswerMs) > 0;
    }
    close(fd);
    return answered;
}

// The address of the accessibility bus Qt will connect to, as far as the
// session bus's launcher answers in time: empty for none, nothing when it
// does not answer.
std::optional<QString> LauncherAddress() {
    QDBusMessage owner = QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner");
    owner << QString(kLauncher);
    const std::optional<QDBusMessage> hasOwner = Ask(owner);
    if (!hasOwner)
        return std::nullopt;
    if (!hasOwner->arguments().value(0).toBool())
        return QString();
    // Qt reads the launcher's state without a deadline of its own.
    QDBusMessage enabled = LauncherCall("org.freedesktop.DBus.Properties", "Get");
    enabled << QString("org.a11y.Status") << QString("IsEnabled");
    if (!Ask(enabled))
        return std::nullopt;
    const std::optional<QDBusMessage> address = Ask(LauncherCall(kLauncher, "GetAddress"));
    if (!address)
        return std::nullopt;
    return address->arguments().value(0).toString();
}

// The address the X server's root window publishes (AT_SPI_BUS, for programs
// run as another user), which Qt on X11 connects to as well; empty for none.
QString RootWindowAddress() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr ||
        x11->connection() == nullptr)
        return QString();
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, 10, "AT_SPI_BUS"),
                              nullptr),
        &free);
    if (screen == nullptr || !atom || atom->atom == XCB_ATOM_NONE)
        return QString();
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> property(
        xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, screen->root, atom->atom, XCB_ATOM_STRING, 0, 1024),
            nullptr),
        &free);
    if (!property)
        return QString();
    return QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(property.get())),
                               xcb_get_property_value_length(property.get()));
}

// Whether the buses Qt will connect to answer.
bool AccessibilityBusesAnswer() {
    const QString given = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
    if (!given.isEmpty())
        return BusAnswers(given);
    if (QDBusConnection::sessionBus().isConnected()) {
        const std::optional<QString> launched = LauncherAddress();
        if (!launched || (!launched->isEmpty() && !BusAnswers(*launched)))
            return false;
    }
    const QString published = RootWindowAddress();
    return published.isEmpty() || BusAnswers(published);
}

}  // namespace

void CheckAccessibilityBus() {
    if (AccessibilityBusesAnswer())
        return;
    qputenv("AT_SPI_BUS_ADDRESS", kNoBus);
    std::fputs("kovra: the accessibility bus does not answer; accessibility is off for this run\n",
               stderr);
}

}  // namespace kovra
