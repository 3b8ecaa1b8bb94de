// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a StatusNotifierItem host is there, as the watch of the session bus
// tells it, against watchers that behave as the desktops' do, on a private
// session bus that the test starts.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <memory>

#include "platform/status_notifier_watch.h"

namespace kovra {
namespace {

// A watcher as far as the watch reads it: its introspection declares the host
// property (QtDBus exports it), whose value is claimsHost; it answers each
// question answerMs late.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
public:
    explicit FakeWatcher(bool claimsHost) : claimsHost_(claimsHost) {}
    bool IsStatusNotifierHostRegistered() const {
        if (answerMs > 0)
            QThread::msleep(answerMs);
        return claimsHost_;
    }
    // Changes the value and, as Cinnamon's watcher does, announces it only
    // through PropertiesChanged.
    void Announce(const QDBusConnection& bus, bool claimsHost) {
        claimsHost_ = claimsHost;
        QDBusMessage changed = QDBusMessage::createSignal(
            "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "PropertiesChanged");
        changed << QString(kStatusNotifierWatcher)
                << QVariantMap{{"IsStatusNotifierHostRegistered", claimsHost}} << QStringList();
        QVERIFY(bus.send(changed));
    }
    int answerMs = 0;

private:
    bool claimsHost_;
};

// A connection of its own to the test's bus, owning the given names until it
// is gone.
class Peer {
public:
    explicit Peer(const QStringList& names) : name_(QString("peer-%1").arg(++count_)) {
        QDBusConnection bus =
            QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), name_);
        QVERIFY(bus.isConnected());
        for (const QString& name : names)
            QVERIFY2(bus.registerService(name), qPrintable(name));
    }
    ~Peer() { QDBusConnection::disconnectFromBus(name_); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    QDBusConnection Bus() const { return QDBusConnection(name_); }

private:
    static inline int count_ = 0;
    QString name_;
};

// The watcher of a desktop: KDE's lives in kded6, which owns its own name too.
// answering in thread, when given, as a daemon busy elsewhere does.
struct Desktop {
    Desktop(bool claimsHost, bool inKded, QThread* thread = nullptr) : watcher(claimsHost) {
        QStringList names{kStatusNotifierWatcher};
        if (inKded)
            names << "org.kde.kded6";
        if (thread != nullptr)
            watcher.moveToThread(thread);
        daemon = std::make_unique<Peer>(names);
        QVERIFY(daemon->Bus().registerObject("/StatusNotifierWatcher", &watcher,
                                             QDBusConnection::ExportAllProperties));
    }
    FakeWatcher watcher;
    std::unique_ptr<Peer> daemon;
};

std::unique_ptr<Peer> Host() {
    return std::make_unique<Peer>(QStringList{"org.kde.StatusNotifierHost-4242"});
}

}  // namespace

class StatusNotifierWatchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // A session bus of the test's own, before anything asks for one.
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(5000)) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("dbus-daemon is missing (scripts/e2e-setup.sh installs it)");
            QSKIP("dbus-daemon is missing (scripts/e2e-setup.sh installs it)");
        }
        QVERIFY(daemon_.waitForReadyRead(5000));
        const QByteArray address = daemon_.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void cleanupTestCase() {
        daemon_.kill();
        daemon_.waitForFinished();
    }

    // KDE's watcher, in kded6, says that a host is registered whether one is
    // or not; only a host's bus name tells. Other desktops' watchers are their
    // hosts, and their word holds.
    void hostPresentAsTheDesktopShowsIt_data() {
        QTest::addColumn<bool>("claimsHost");
        QTest::addColumn<bool>("inKded");
        QTest::addColumn<bool>("hostName");
        QTest::addColumn<bool>("present");
        QTest::newRow("KDE's kded6, plasmashell not started") << true << true << false << false;
        QTest::newRow("KDE's kded6 and plasmashell's host") << true << true << true << true;
        QTest::newRow("a watcher that is the host (GNOME, XFCE)") << true << false << false << true;
        QTest::newRow("a watcher that says no host is there") << false << false << false << false;
        QTest::newRow("a host's name, the watcher says none") << false << false << true << false;
    }
    void hostPresentAsTheDesktopShowsIt() {
        QFETCH(bool, claimsHost);
        QFETCH(bool, inKded);
        QFETCH(bool, hostName);
        QFETCH(bool, present);
        Desktop desktop(claimsHost, inKded);
        const std::unique_ptr<Peer> host = hostName ? Host() : nullptr;
        StatusNotifierWatch watch(nullptr);
        QTRY_VERIFY(watch.Settled());
        QCOMPARE(watch.HostPresent(), present);
    }

    // plasmashell starts after the program, with kded6 there all along: the
    // new host's name is seen, and so is its end.
    void kdeHostThatComesLaterIsSeenAndSoIsItsEnd() {
        Desktop desktop(true, true);
        StatusNotifierWatch watch(nullptr);
        QTRY_VERIFY(watch.Settled());
        QVERIFY(!watch.HostPresent());
        QSignalSpy changed(&watch, &StatusNotifierWatch::changed);
        auto host = Host();
        QTRY_VERIFY(watch.HostPresent());
        QCOMPARE(changed.count(), 1);
        host.reset();
        QTRY_VERIFY(!watch.HostPresent());
        QCOMPARE(changed.count(), 2);
    }

    // Cinnamon's watcher tells the loss of its host only by PropertiesChanged:
    // no signal, no host's name.
    void hostLostByPropertiesChangedAlone() {
        Desktop desktop(true, false);
        StatusNotifierWatch watch(nullptr);
        QTRY_VERIFY(watch.HostPresent());
        desktop.watcher.Announce(desktop.daemon->Bus(), false);
        QTRY_VERIFY_WITH_TIMEOUT(!watch.HostPresent(), 2000);
        desktop.watcher.Announce(desktop.daemon->Bus(), true);
        QTRY_VERIFY_WITH_TIMEOUT(watch.HostPresent(), 2000);
    }

    // A watcher that answers past the wait counts as none for now, and is
    // asked again, so its late answer is not lost for good.
    void lateWatcherIsAskedAgain() {
        struct Busy : QThread {
            ~Busy() override {
                quit();
                wait();
            }
        } busy;
        busy.start();
        Desktop desktop(true, false, &busy);
        desktop.watcher.answerMs = 800;
        StatusNotifierWatch watch(nullptr);
        QTest::qWait(600);
        QVERIFY(!watch.Settled());
        QVERIFY(!watch.HostPresent());
        QTRY_VERIFY_WITH_TIMEOUT(watch.HostPresent(), 5000);
    }

    // Other programs' connections coming and going must cost nothing: every
    // rule this process asks the bus to deliver NameOwnerChanged by names a
    // name or a namespace, never all of them (which brings every unique name).
    // And a host's name is still seen.
    void onlyNamedOwnerChangesAreAskedFor() {
        Desktop desktop(true, true);
        StatusNotifierWatch watch(nullptr);
        QTRY_VERIFY(watch.Settled());
        QDBusMessage rules =
            QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus.Debug.Stats", "GetAllMatchRules");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(rules);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QMap<QString, QStringList> byConnection;
        reply.arguments().value(0).value<QDBusArgument>() >> byConnection;
        const QStringList ours = byConnection.value(QDBusConnection::sessionBus().baseService());
        int ownerRules = 0;
        for (const QString& rule : ours) {
            if (!rule.contains("NameOwnerChanged"))
                continue;
            ++ownerRules;
            QVERIFY2(rule.contains("arg0='") || rule.contains("arg0namespace='"), qPrintable(rule));
        }
        QVERIFY(ownerRules > 0);
        QVERIFY(!watch.HostPresent());
        auto host = Host();
        QTRY_VERIFY(watch.HostPresent());
    }

private:
    QProcess daemon_;
};

}  // namespace kovra

QTEST_GUILESS_MAIN(kovra::StatusNotifierWatchTest)
#include "status_notifier_watch_test.moc"
