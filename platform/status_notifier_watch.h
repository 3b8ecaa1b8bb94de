// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a StatusNotifierItem host will draw an icon now, followed on the
// session bus without ever waiting on the GUI thread for an answer: the
// watcher's name, its answers, its host signals, and the bus names the hosts
// own (KDE's watcher lives in a daemon of its own and says that a host is
// there whether one is or not; only the hosts' names tell).

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

class QDBusMessage;

namespace kovra {

// The name a StatusNotifierItem watcher owns on the session bus.
inline constexpr char kStatusNotifierWatcher[] = "org.kde.StatusNotifierWatcher";

class StatusNotifierWatch : public QObject {
    Q_OBJECT
public:
    // Starts following the session bus; without one no host is ever present.
    explicit StatusNotifierWatch(QObject* parent);

    // A host draws icons now, as Qt too will see it: the watcher answered, its
    // introspection declares IsStatusNotifierHostRegistered (Qt reads nothing
    // else), the property is true, and where hosts own names on the bus (as
    // wherever the watcher is KDE's), one of those names has an owner.
    bool HostPresent() const;
    // Whether asking the watcher now gets an answer at once: there is none, or
    // it answered the last questions in time.
    bool Settled() const;
    // Asks the watcher whether an item of this process is registered with it;
    // done gets the answer later (false without an answer in time), unless
    // context is gone by then.
    void AskOwnItemRegistered(QObject* context, std::function<void(bool)> done);

signals:
    // HostPresent() or Settled() changed.
    void changed();

private:
    enum class Answer { Pending, Given, None };
    void Probe();
    void OwnerChanged(const QString& name, const QString& newOwner);
    void AddHost(const QString& name);
    void Update(Answer answer, bool declared, bool registered, bool registryOnly);
    void Call(const QDBusMessage& message, std::function<void(const QDBusMessage&)> done);

    int generation_ = 0;
    Answer answer_ = Answer::Pending;
    bool declared_ = false;
    bool registered_ = false;
    // The watcher is KDE's, which draws nothing and whose word on hosts means
    // nothing: only hosts' names count.
    bool registryOnly_ = false;
    // Hosts' names with an owner now, and whether hosts here own names at all.
    QSet<QString> hosts_;
    bool hostsHaveNames_ = false;
};

// The watch of this process, started at the first call; it belongs to the
// application object.
StatusNotifierWatch& SessionStatusNotifierWatch();

}  // namespace kovra
