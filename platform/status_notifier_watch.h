// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a StatusNotifierItem host will draw an icon now, followed on the
// session bus without ever waiting on the GUI thread for an answer: the
// watcher's name, its answers, its host signals and property changes, and the
// bus names the hosts own (KDE's watcher lives in a daemon of its own and says
// that a host is there whether one is or not; only the hosts' names tell).
// Only the names of the namespaces that hosts and watchers own names in are
// followed, so that other programs' connections coming and going cost nothing.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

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
    // Calls then(true) once the watcher has just answered, then(false) when it
    // did not answer in time, unless context is gone by then. Qt's own tray
    // calls wait for the watcher's answers without a bound: made inside
    // then(true), they find it answering. Without a watcher on the bus, then
    // runs at once with true.
    void WhenWatcherAnswers(QObject* context, std::function<void(bool)> then);

signals:
    // HostPresent() or Settled() changed.
    void changed();

private:
    enum class Answer { Pending, Given, None };
    struct Waiter {
        QPointer<QObject> context;
        std::function<void(bool)> then;
    };
    // Asks the watcher and the bus again, each question waiting up to waitMs.
    void Probe(int waitMs);
    void OwnerChanged(const QString& name, const QString& newOwner);
    void AddHost(const QString& name);
    void Update(Answer answer, bool declared, bool registered, bool registryOnly,
                const QString& watcherOwner);
    void Call(const QDBusMessage& message, int waitMs,
              std::function<void(const QDBusMessage&)> done);

    int generation_ = 0;
    Answer answer_ = Answer::Pending;
    // The watcher's connection when it was last seen; empty for none.
    QString watcherOwner_;
    // A question that waits as long as a slow watcher takes is under way.
    bool askingPatiently_ = false;
    std::vector<Waiter> waiters_;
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
