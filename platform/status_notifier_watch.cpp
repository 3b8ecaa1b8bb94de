// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/status_notifier_watch.h"

#include <QCoreApplication>
#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QXmlStreamReader>
#include <iterator>
#include <memory>
#include <utility>

namespace kovra {

namespace {

constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kHostProperty[] = "IsStatusNotifierHostRegistered";
// The names hosts own on the bus: the protocol's and KDE's own spelling.
constexpr const char* kHostNamePrefixes[] = {"org.freedesktop.StatusNotifierHost-",
                                             "org.kde.StatusNotifierHost-"};
// KDE's daemons: their watcher draws nothing, and says that a host is
// registered whether one is or not (Plasma 6 from the start, Plasma 5 once one
// was). Plasma's hosts own names, and only those names tell.
constexpr const char* kRegistryOnlyWatcherOwners[] = {"org.kde.kded6", "org.kde.kded5"};
// The namespaces of the names followed: the watcher's, KDE's daemons' and the
// hosts' (QDBusServiceWatcher's form of a whole namespace). Unique names and
// other programs' names are never delivered.
constexpr const char* kFollowedNamespaces[] = {"org.kde*", "org.freedesktop*"};
// How long any question may wait for its answer. A watcher that takes longer
// counts as none for now, so a host that goes away is noticed within a second.
constexpr int kAnswerMs = 500;
// How long the question asked again of a watcher that did not answer in time
// waits: as long as the bus lets a call wait, so that a slow watcher's answer
// is seen when it comes.
constexpr int kPatientAnswerMs = 25000;

bool IsHostName(const QString& name) {
    for (const char* prefix : kHostNamePrefixes) {
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

// No answer at all, as opposed to an error the other side gave.
bool Unanswered(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ErrorMessage &&
           (reply.errorName() == "org.freedesktop.DBus.Error.NoReply" ||
            reply.errorName() == "org.freedesktop.DBus.Error.Timeout");
}

// Whether the watcher's introspection declares the host property in the
// watcher's interface: what Qt's own check reads before it asks for the value.
bool DeclaresHostProperty(const QString& xml) {
    QXmlStreamReader reader(xml);
    bool inWatcher = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("interface"))
            inWatcher = reader.attributes().value("name") == QLatin1String(kStatusNotifierWatcher);
        else if (reader.isEndElement() && reader.name() == QLatin1String("interface"))
            inWatcher = false;
        else if (inWatcher && reader.isStartElement() &&
                 reader.name() == QLatin1String("property") &&
                 reader.attributes().value("name") == QLatin1String(kHostProperty))
            return true;
    }
    return false;
}

// The bus name in a watcher's entry for an item: "name/path", "name@/path"
// (GNOME) or the bare name.
QString ItemBusName(const QString& entry) {
    qsizetype end = entry.size();
    for (const QChar separator : {QChar('/'), QChar('@')}) {
        const qsizetype at = entry.indexOf(separator);
        if (at >= 0 && at < end)
            end = at;
    }
    return entry.left(end);
}

QDBusMessage BusCall(const char* method) {
    return QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                          "org.freedesktop.DBus", method);
}

QDBusMessage NameOwnerCall(const QString& name) {
    QDBusMessage call = BusCall("GetNameOwner");
    call << name;
    return call;
}

QDBusMessage WatcherCall(const char* interface, const char* method) {
    return QDBusMessage::createMethodCall(kStatusNotifierWatcher, kWatcherPath, interface, method);
}

QDBusMessage WatcherProperty(const char* name) {
    QDBusMessage get = WatcherCall("org.freedesktop.DBus.Properties", "Get");
    get << QString(kStatusNotifierWatcher) << QString(name);
    return get;
}

// The watcher's signals about hosts, relayed as Qt signals of the same names.
class WatcherSignals : public QDBusAbstractInterface {
    Q_OBJECT
public:
    WatcherSignals(const QDBusConnection& bus, QObject* parent)
        : QDBusAbstractInterface(kStatusNotifierWatcher, kWatcherPath, kStatusNotifierWatcher, bus,
                                 parent) {}
signals:
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();
};

// The watcher's announcements of its changed properties (Cinnamon's watcher
// tells the loss of its host only so).
class WatcherPropertySignals : public QDBusAbstractInterface {
    Q_OBJECT
public:
    WatcherPropertySignals(const QDBusConnection& bus, QObject* parent)
        : QDBusAbstractInterface(kStatusNotifierWatcher, kWatcherPath,
                                 "org.freedesktop.DBus.Properties", bus, parent) {}
signals:
    void PropertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);
};

}  // namespace

StatusNotifierWatch::StatusNotifierWatch(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        answer_ = Answer::Given;
        return;
    }
    // The owners of the watcher's name, of KDE's daemons' and of the hosts',
    // whose names are not known before they appear.
    auto* names = new QDBusServiceWatcher(this);
    names->setConnection(bus);
    names->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    for (const char* followed : kFollowedNamespaces)
        names->addWatchedService(followed);
    connect(names, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& name, const QString&, const QString& newOwner) {
                OwnerChanged(name, newOwner);
            });
    auto* hostSignals = new WatcherSignals(bus, this);
    connect(hostSignals, &WatcherSignals::StatusNotifierHostRegistered, this, [this] {
        // A host registered: it may be one that owns no name.
        hostsHaveNames_ = !hosts_.isEmpty();
        Probe(kAnswerMs);
    });
    connect(hostSignals, &WatcherSignals::StatusNotifierHostUnregistered, this,
            [this] { Probe(kAnswerMs); });
    connect(new WatcherPropertySignals(bus, this), &WatcherPropertySignals::PropertiesChanged, this,
            [this] { Probe(kAnswerMs); });

    Probe(kAnswerMs);
}

bool StatusNotifierWatch::HostPresent() const {
    return answer_ == Answer::Given && declared_ && registered_ &&
           ((!hostsHaveNames_ && !registryOnly_) || !hosts_.isEmpty());
}

bool StatusNotifierWatch::Settled() const {
    return answer_ == Answer::Given;
}

void StatusNotifierWatch::OwnerChanged(const QString& name, const QString& newOwner) {
    if (name == QLatin1String(kStatusNotifierWatcher)) {
        watcherOwner_ = newOwner;
        Probe(kAnswerMs);
        return;
    }
    if (!IsHostName(name)) {
        // KDE's daemon coming or going changes whether the watcher's word holds.
        for (const char* daemon : kRegistryOnlyWatcherOwners) {
            if (name == QLatin1String(daemon))
                Probe(kAnswerMs);
        }
        return;
    }
    const bool before = HostPresent();
    if (newOwner.isEmpty()) {
        hosts_.remove(name);
    } else {
        AddHost(name);
        // The watcher may answer otherwise now, also one whose last answer
        // came too late and that announces no host.
        Probe(kAnswerMs);
    }
    if (HostPresent() != before)
        emit changed();
}

void StatusNotifierWatch::AddHost(const QString& name) {
    hosts_.insert(name);
    hostsHaveNames_ = true;
}

void StatusNotifierWatch::Probe(int waitMs) {
    // Until the new answers come, the last ones hold: a second host
    // registering must not look like a moment without any.
    const int generation = ++generation_;
    struct Answers {
        int pending = 4 + int(std::size(kRegistryOnlyWatcherOwners));
        Answer answer = Answer::Given;
        bool declared = false;
        bool registered = false;
        QString watcherOwner;
        QStringList registryOwners;
    };
    auto answers = std::make_shared<Answers>();
    const bool patient = waitMs > kAnswerMs;
    const auto finish = [this, generation, answers, patient] {
        if (--answers->pending != 0)
            return;
        if (patient)
            askingPatiently_ = false;
        if (generation != generation_) {
            // A later question overtook this one; a patient one, which may
            // have got the newer answer, is followed by one more question.
            if (patient)
                Probe(kAnswerMs);
            return;
        }
        Update(answers->answer, answers->declared, answers->registered,
               !answers->watcherOwner.isEmpty() &&
                   answers->registryOwners.contains(answers->watcherOwner),
               answers->watcherOwner);
    };
    // Whether the watcher is one of KDE's daemons: the same connection owns
    // both names. The bus itself answers these at once.
    const auto owner = [finish](QString* into) {
        return [finish, into](const QDBusMessage& reply) {
            if (reply.type() == QDBusMessage::ReplyMessage)
                *into = reply.arguments().value(0).toString();
            finish();
        };
    };
    Call(NameOwnerCall(kStatusNotifierWatcher), waitMs, owner(&answers->watcherOwner));
    answers->registryOwners.resize(qsizetype(std::size(kRegistryOnlyWatcherOwners)));
    for (qsizetype i = 0; i < answers->registryOwners.size(); ++i)
        Call(NameOwnerCall(kRegistryOnlyWatcherOwners[i]), waitMs,
             owner(&answers->registryOwners[i]));
    // The hosts that own names: a new one has just registered, or one that
    // was there at start.
    Call(BusCall("ListNames"), waitMs, [this, finish](const QDBusMessage& reply) {
        for (const QString& name : reply.arguments().value(0).toStringList()) {
            if (IsHostName(name))
                AddHost(name);
        }
        finish();
    });
    Call(WatcherCall("org.freedesktop.DBus.Introspectable", "Introspect"), waitMs,
         [answers, finish](const QDBusMessage& reply) {
             if (Unanswered(reply))
                 answers->answer = Answer::None;
             else if (reply.type() == QDBusMessage::ReplyMessage)
                 answers->declared = DeclaresHostProperty(reply.arguments().value(0).toString());
             finish();
         });
    Call(WatcherProperty(kHostProperty), waitMs, [answers, finish](const QDBusMessage& reply) {
        if (Unanswered(reply))
            answers->answer = Answer::None;
        else if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            answers->registered =
                qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
        finish();
    });
}

void StatusNotifierWatch::Update(Answer answer, bool declared, bool registered, bool registryOnly,
                                 const QString& watcherOwner) {
    const bool present = HostPresent();
    const bool settled = Settled();
    answer_ = answer;
    declared_ = declared;
    registered_ = registered;
    registryOnly_ = registryOnly;
    watcherOwner_ = watcherOwner;
    // A watcher that answers late is asked once more, waiting for as long as
    // it takes: never taken for none for good.
    if (answer == Answer::None && !askingPatiently_) {
        askingPatiently_ = true;
        Probe(kPatientAnswerMs);
    }
    for (const Waiter& waiter : std::exchange(waiters_, {})) {
        if (!waiter.context.isNull())
            waiter.then(answer == Answer::Given);
    }
    if (HostPresent() != present || Settled() != settled)
        emit changed();
}

void StatusNotifierWatch::WhenWatcherAnswers(QObject* context, std::function<void(bool)> then) {
    if (watcherOwner_.isEmpty() || !QDBusConnection::sessionBus().isConnected()) {
        then(true);
        return;
    }
    waiters_.push_back(Waiter{context, std::move(then)});
    Probe(kAnswerMs);
}

void StatusNotifierWatch::Call(const QDBusMessage& message, int waitMs,
                               std::function<void(const QDBusMessage&)> done) {
    auto* pending =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message, waitMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [pending, done] {
        done(pending->reply());
        pending->deleteLater();
    });
}

void StatusNotifierWatch::AskOwnItemRegistered(QObject* context, std::function<void(bool)> done) {
    const QPointer<QObject> alive(context);
    const auto answer = [alive, done](bool registered) {
        if (!alive.isNull())
            done(registered);
    };
    Call(WatcherProperty("RegisteredStatusNotifierItems"), kAnswerMs,
         [this, answer](const QDBusMessage& reply) {
             QStringList names;
             if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                 const QVariant items =
                     qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
                 for (const QString& entry : items.toStringList())
                     names << ItemBusName(entry);
             }
             names.removeAll(QString());
             if (names.isEmpty()) {
                 answer(false);
                 return;
             }
             // Whichever name an item was registered under, the bus knows the
             // process that owns it.
             struct Owners {
                 qsizetype pending;
                 bool found = false;
             };
             auto owners = std::make_shared<Owners>(Owners{names.size()});
             for (const QString& name : names) {
                 QDBusMessage pid = BusCall("GetConnectionUnixProcessID");
                 pid << name;
                 Call(pid, kAnswerMs, [owners, answer](const QDBusMessage& reply) {
                     if (reply.type() == QDBusMessage::ReplyMessage &&
                         reply.arguments().value(0).toLongLong() ==
                             QCoreApplication::applicationPid())
                         owners->found = true;
                     if (--owners->pending == 0)
                         answer(owners->found);
                 });
             }
         });
}

StatusNotifierWatch& SessionStatusNotifierWatch() {
    static QPointer<StatusNotifierWatch> watch;
    if (watch.isNull())
        watch = new StatusNotifierWatch(QCoreApplication::instance());
    return *watch;
}

}  // namespace kovra

#include "status_notifier_watch.moc"
