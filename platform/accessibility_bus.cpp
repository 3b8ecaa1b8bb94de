// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/accessibility_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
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

}  // namespace

void CheckAccessibilityBus() {
    std::optional<QString> address = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
    if (address->isEmpty() && QDBusConnection::sessionBus().isConnected())
        address = LauncherAddress();
    if (address && (address->isEmpty() || BusAnswers(*address)))
        return;
    qputenv("AT_SPI_BUS_ADDRESS", kNoBus);
    std::fputs("kovra: the accessibility bus does not answer; accessibility is off for this run\n",
               stderr);
}

}  // namespace kovra
