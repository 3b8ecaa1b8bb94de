// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer under the tray icon: hidden windows and their message
// queue, icon pictures and their handles, and the Qt-backed shell on either kind
// of notification area.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/drawn_picture.h"
#include "platform/exceptions.h"
#include "platform/hidden_window.h"
#include "platform/icon.h"
#include "platform/menu_window.h"
#include "platform/notify_icon.h"
#include "platform/widgets.h"
#include "tests/support/intercepted_qt_shell.h"
#include "tests/support/recording_messages.h"
#include "tests/support/rendered_pictures.h"
#include "trayicon/trayicon.h"

namespace kovra {
namespace {

using test::Filled;

// A hidden window that records the messages it receives.
struct RecordingWindow {
    // The handler captures this, so the object has to stay where it was built: a copy would leave
    // messages going to the original. received is declared before handle and therefore exists
    // before the window does.
    RecordingWindow()
        : handle(AllocateHWnd([this](TMessage& message) { received.push_back(message); })) {}
    // The window goes before the members are destroyed, so no late message can reach a dead
    // vector.
    ~RecordingWindow() { DeallocateHWnd(handle); }
    std::vector<TMessage> received;
    HWND handle;
};

NOTIFYICONDATA Record(HWND window, UINT flags, HICON icon, const char* tip) {
    // Zeroing the record gives id 0 and a tip that always ends in a null, since strncpy is limited
    // to one byte less than the field.
    NOTIFYICONDATA data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uFlags = flags;
    data.uCallbackMessage = 1025;
    data.hIcon = icon;
    std::strncpy(data.szTip, tip, sizeof data.szTip - 1);
    return data;
}

}  // namespace

class TrayPlatformTest : public QObject {
    Q_OBJECT

private slots:
    void postedMessagesWaitForTheLoopAndKeepTheirOrder() {
        RecordingWindow a, b;
        QVERIFY(a.handle != 0 && b.handle != 0 && a.handle != b.handle);
        QVERIFY(IsWindow(a.handle) && IsWindow(b.handle));
        // The posts alternate a, b, a, so each window must receive only its own messages, and a
        // must get 1025 before 1030.
        QVERIFY(PostMessage(a.handle, 1025, 7, 514));
        QVERIFY(PostMessage(b.handle, 1026, 0, 0));
        QVERIFY(PostMessage(a.handle, 1030, 1, -2));
        QVERIFY(a.received.empty() && b.received.empty());

        QCoreApplication::processEvents();
        QCOMPARE(a.received.size(), std::size_t(2));
        QCOMPARE(a.received[0].Msg, UINT{1025});
        QCOMPARE(a.received[0].WParam, WPARAM{7});
        QCOMPARE(a.received[0].LParam, LPARAM{514});
        QCOMPARE(a.received[1].Msg, UINT{1030});
        // A negative parameter must arrive with its sign.
        QCOMPARE(a.received[1].LParam, LPARAM{-2});
        QCOMPARE(b.received.size(), std::size_t(1));
        QCOMPARE(b.received[0].Msg, UINT{1026});
    }

    void destroyedWindowsGetNothing() {
        auto window = std::make_unique<RecordingWindow>();
        const HWND handle = window->handle;
        int handled = 0;
        const HWND other = AllocateHWnd([&](TMessage&) { ++handled; });
        // This message is already queued when the window goes away. The post itself succeeds, but
        // the handler must not run afterwards.
        QVERIFY(PostMessage(other, 1, 0, 0));
        DeallocateHWnd(other);
        QVERIFY(!IsWindow(other));
        QVERIFY(!PostMessage(other, 1, 0, 0));
        QCoreApplication::processEvents();
        QCOMPARE(handled, 0);

        window.reset();
        QVERIFY(!IsWindow(handle));
        QVERIFY(!PostMessage(handle, 1, 0, 0));
        // 0 is never a window, so it can stand for "no window" in a record or a variable.
        QVERIFY(!IsWindow(0));
    }

    void windowDestroyedByItsOwnHandler() {
        int handled = 0;
        // Declared separately because the handler needs the handle that AllocateHWnd has yet to
        // return. Capturing it by reference works since the handler runs only from the loop, when
        // the value is set.
        HWND handle = 0;
        handle = AllocateHWnd([&](TMessage&) {
            ++handled;
            DeallocateHWnd(handle);
        });
        QVERIFY(PostMessage(handle, 1, 0, 0));
        // Queued before the first message is handled. It must be dropped once the handler has
        // destroyed the window, so handled stays at 1.
        QVERIFY(PostMessage(handle, 2, 0, 0));
        QCoreApplication::processEvents();
        // processEvents leaves deferred deletions alone, so they are flushed here to make sure
        // that a late deletion does no harm either.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(handled, 1);
        QVERIFY(!IsWindow(handle));
    }

    // An exception from a handler must not leave the event loop. Its text goes to the error box,
    // and the window goes on receiving messages.
    void handlerErrorsGoToTheErrorBox() {
        test::RecordingMessages messages;
        int after = 0;
        const HWND handle = AllocateHWnd([&](TMessage& message) {
            if (message.Msg == 1)
                throw EConvertError("bad value");
            ++after;
        });
        PostMessage(handle, 1, 0, 0);
        PostMessage(handle, 2, 0, 0);
        QCoreApplication::processEvents();
        DeallocateHWnd(handle);
        // The box text gains a full stop that the exception's own text lacks.
        QCOMPARE(messages.errors, std::vector<std::string>{"bad value."});
        // Message 2 was queued behind the failing one and is still handled.
        QCOMPARE(after, 1);
    }

    // A handle stands for one picture of one TIcon. It is 0 while the icon is empty, and it stops
    // resolving when the image is replaced or the icon destroyed.
    void iconHandlesFollowTheImage() {
        auto icon = std::make_unique<TIcon>();
        QVERIFY(icon->Empty());
        QCOMPARE(icon->Handle(), HICON{0});
        QVERIFY(IconImage(0).isNull());

        icon->SetImage(Filled(Qt::red, 16));
        const HICON red = icon->Handle();
        QVERIFY(red != 0);
        QCOMPARE(IconImage(red), Filled(Qt::red, 16));

        TIcon copy;
        copy.Assign(*icon);
        QCOMPARE(copy.Image(), Filled(Qt::red, 16));
        // The copy has a handle of its own, so the original can change or go without affecting it.
        QVERIFY(copy.Handle() != 0 && copy.Handle() != red);

        icon->SetImage(Filled(Qt::blue, 16));
        QVERIFY(icon->Handle() != red);
        // The old handle now gives a null image rather than the new picture, so a record that
        // still holds it cannot show the wrong one.
        QVERIFY(IconImage(red).isNull());
        QCOMPARE(IconImage(icon->Handle()), Filled(Qt::blue, 16));
        QCOMPARE(copy.Image(), Filled(Qt::red, 16));

        const HICON blue = icon->Handle();
        icon.reset();
        QVERIFY(IconImage(blue).isNull());
        QCOMPARE(IconImage(copy.Handle()), Filled(Qt::red, 16));

        // A null image makes the icon empty again, and its handle goes back to 0.
        copy.SetImage(QImage());
        QCOMPARE(copy.Handle(), HICON{0});
    }

    // The shell gets the program's icon at each size it was drawn at, through a
    // copy as the tray icon component makes, and shows the drawing of the size
    // a notification area asks for.
    void qtShellGetsEverySizeOfTheIcon() {
        TIcon program;
        program.SetImages(ProgramIconImages());
        TIcon copy;
        copy.Assign(program);
        QtDesktopShell shell;
        RecordingWindow window;
        QVERIFY(shell.NotifyIcon(NIM_ADD, Record(window.handle, 7, copy.Handle(), "Kovra 2.0")));
        const QIcon shown = shell.ShownIcon(window.handle, 0)->icon();
        // Sorted by width so that the comparison does not depend on the order in which Qt lists
        // the sizes.
        QList<QSize> sizes = shown.availableSizes();
        std::sort(sizes.begin(), sizes.end(),
                  [](QSize a, QSize b) { return a.width() < b.width(); });
        QCOMPARE(sizes, (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
        for (const QImage& drawing : ProgramIconImages()) {
            // Both sides are brought to one format, since the image made from a pixmap need not
            // have the format of the drawing.
            QCOMPARE(shown.pixmap(drawing.size()).toImage().convertToFormat(QImage::Format_RGB32),
                     drawing.convertToFormat(QImage::Format_RGB32));
        }
    }

    // The window and the id form the key. Adding needs a key that is not in use and a window that
    // exists, while modifying and deleting need a key that was added before.
    void qtShellKeepsOneIconPerWindowAndId() {
        QtDesktopShell shell;
        RecordingWindow window;
        TIcon red, blue;
        red.SetImage(Filled(Qt::red, 16));
        blue.SetImage(Filled(Qt::blue, 16));

        NOTIFYICONDATA data = Record(window.handle, 7, red.Handle(), "Kovra 2.0");
        QVERIFY(shell.ShownIcon(window.handle, 0) == nullptr);
        QVERIFY(shell.NotifyIcon(NIM_ADD, data));
        QSystemTrayIcon* icon = shell.ShownIcon(window.handle, 0);
        QVERIFY(icon != nullptr);
        QVERIFY(icon->isVisible());
        QCOMPARE(icon->toolTip(), QString("Kovra 2.0"));
        QCOMPARE(icon->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                 Filled(Qt::red, 16));
        // A second add under the same key is refused and does not replace the icon.
        QVERIFY(!shell.NotifyIcon(NIM_ADD, data));

        // Only the fields the flags name change.
        NOTIFYICONDATA tipOnly = Record(window.handle, NIF_TIP, blue.Handle(), "other");
        QVERIFY(shell.NotifyIcon(NIM_MODIFY, tipOnly));
        QCOMPARE(icon->toolTip(), QString("other"));
        QCOMPARE(icon->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                 Filled(Qt::red, 16));
        // The other way round: the picture turns blue, while the tip "ignored" must not be taken
        // over.
        NOTIFYICONDATA iconOnly = Record(window.handle, NIF_ICON, blue.Handle(), "ignored");
        QVERIFY(shell.NotifyIcon(NIM_MODIFY, iconOnly));
        QCOMPARE(icon->toolTip(), QString("other"));
        QCOMPARE(icon->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                 Filled(Qt::blue, 16));

        // Another id of the same window is another icon.
        NOTIFYICONDATA second = data;
        // Id 1 was never added, so both requests fail although the window has an icon under id 0.
        second.uID = 1;
        QVERIFY(!shell.NotifyIcon(NIM_MODIFY, second));
        QVERIFY(!shell.NotifyIcon(NIM_DELETE, second));

        // QPointer shows that the delete destroys the Qt icon within the call and does not just
        // hide it.
        QPointer<QSystemTrayIcon> watched(icon);
        QVERIFY(shell.NotifyIcon(NIM_DELETE, data));
        QVERIFY(watched.isNull());
        QVERIFY(shell.ShownIcon(window.handle, 0) == nullptr);
        QVERIFY(!shell.NotifyIcon(NIM_DELETE, data));
        QVERIFY(!shell.NotifyIcon(NIM_MODIFY, data));

        // No icon for a window that does not exist.
        NOTIFYICONDATA orphan = Record(0, 7, red.Handle(), "x");
        QVERIFY(!shell.NotifyIcon(NIM_ADD, orphan));
    }

    // Each row pairs a Qt activation reason with the mouse codes it should be posted as. An
    // unknown reason posts nothing.
    void qtShellPostsMouseActions_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("left click") << int(QSystemTrayIcon::Trigger) << QList<int>{514};
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << QList<int>{515};
        QTest::newRow("context") << int(QSystemTrayIcon::Context) << QList<int>{517};
        QTest::newRow("middle") << int(QSystemTrayIcon::MiddleClick) << QList<int>{520};
        QTest::newRow("unknown") << int(QSystemTrayIcon::Unknown) << QList<int>{};
    }
    void qtShellPostsMouseActions() {
        QFETCH(int, reason);
        QFETCH(QList<int>, expected);
        QtDesktopShell shell;
        RecordingWindow window;
        TIcon picture;
        picture.SetImage(Filled(Qt::red, 16));
        NOTIFYICONDATA data = Record(window.handle, 7, picture.Handle(), "tip");
        // The id and message number differ from those used elsewhere, so the checks below pass
        // only if both come from the record.
        data.uID = 3;
        data.uCallbackMessage = 1111;
        QVERIFY(shell.NotifyIcon(NIM_ADD, data));
        QSystemTrayIcon* icon = shell.ShownIcon(window.handle, 3);
        emit icon->activated(static_cast<QSystemTrayIcon::ActivationReason>(reason));
        // The activation only posts the message, so the window's handler never runs inside Qt's
        // signal.
        QVERIFY(window.received.empty());

        QCoreApplication::processEvents();
        QCOMPARE(window.received.size(), std::size_t(expected.size()));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(window.received[i].Msg, UINT{1111});
            // The message carries the icon's id in WParam and the mouse code in LParam.
            QCOMPARE(window.received[i].WParam, WPARAM{3});
            QCOMPARE(window.received[i].LParam, LPARAM{expected[i]});
        }
        QVERIFY(shell.NotifyIcon(NIM_DELETE, data));
    }

    // A StatusNotifierItem host draws the icon's menu itself, from the menu Qt
    // exports for it; on an XEmbed tray Qt would pop the menu up beside the
    // program's own, so it never gets one. These tests run with no session bus,
    // where Qt's own protocol is XEmbed.
    void qtShellGivesTheMenuToStatusNotifierHostsOnly_data() {
        QTest::addColumn<int>("protocol");  // -1: the one of this process
        QTest::addColumn<bool>("menuFirst");
        QTest::addColumn<bool>("exported");
        const int sni = int(TrayProtocol::StatusNotifierItem);
        const int xembed = int(TrayProtocol::XEmbed);
        QTest::newRow("StatusNotifierItem, menu before the icon") << sni << true << true;
        QTest::newRow("StatusNotifierItem, menu after the icon") << sni << false << true;
        QTest::newRow("XEmbed") << xembed << true << false;
        QTest::newRow("this process, no session bus") << -1 << true << false;
    }
    void qtShellGivesTheMenuToStatusNotifierHostsOnly() {
        QFETCH(int, protocol);
        QFETCH(bool, menuFirst);
        QFETCH(bool, exported);
        std::unique_ptr<QtDesktopShell> shell =
            protocol < 0 ? std::make_unique<QtDesktopShell>()
                         : std::make_unique<QtDesktopShell>(static_cast<TrayProtocol>(protocol));
        RecordingWindow window;
        TIcon picture;
        picture.SetImage(Filled(Qt::red, 16));
        QMenu menu;
        menu.addAction("Visualizza");
        const NOTIFYICONDATA data = Record(window.handle, 7, picture.Handle(), "Kovra 2.0");

        if (menuFirst)
            shell->SetIconMenu(window.handle, 0, &menu);
        QVERIFY(shell->NotifyIcon(NIM_ADD, data));
        if (!menuFirst)
            shell->SetIconMenu(window.handle, 0, &menu);
        QSystemTrayIcon* icon = shell->ShownIcon(window.handle, 0);
        // Qt gets a menu of its own with the given menu's items.
        QCOMPARE(icon->contextMenu() != nullptr, exported);
        if (exported)
            QCOMPARE(icon->contextMenu()->actions(), menu.actions());

        shell->SetIconMenu(window.handle, 0, nullptr);
        QCOMPARE(icon->contextMenu(), nullptr);
        QVERIFY(shell->NotifyIcon(NIM_DELETE, data));
    }

    // An icon that no notification area shows (no item registered with a
    // watcher, no XEmbed window docked; here there is neither a session bus nor
    // an X server) counts as no notification area once the shell has looked for
    // it for a while, and the shell announces that, so that a window hidden
    // behind it comes back within 2 s.
    void iconNobodyShowsCountsAsNoNotificationArea_data() {
        QTest::addColumn<int>("protocol");
        QTest::newRow("StatusNotifierItem") << int(TrayProtocol::StatusNotifierItem);
        QTest::newRow("XEmbed") << int(TrayProtocol::XEmbed);
    }
    void iconNobodyShowsCountsAsNoNotificationArea() {
        QFETCH(int, protocol);
        QtDesktopShell shell(static_cast<TrayProtocol>(protocol));
        RecordingWindow window;
        TIcon picture;
        picture.SetImage(Filled(Qt::red, 16));
        const NOTIFYICONDATA data = Record(window.handle, 7, picture.Handle(), "Kovra 2.0");
        // Connected before the add, so that an early announcement could not be missed.
        QSignalSpy changes(&NotificationAreaEvents(), &NotificationAreaNotifier::changed);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(shell.NotifyIcon(NIM_ADD, data));
        QVERIFY(shell.ShownIcon(window.handle, 0) != nullptr);
        // The add itself succeeds and announces nothing: the verdict comes later, from the event
        // loop.
        QVERIFY(changes.isEmpty());
        // wait returns at the first signal, so the elapsed time below is the time the shell took
        // and not the full timeout.
        QVERIFY(changes.wait(2000));
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY(!shell.NotificationAreaAvailable());
        // The icon stays registered although nobody shows it, so it can still be deleted as usual.
        QVERIFY(shell.NotifyIcon(NIM_DELETE, data));
    }

    // Qt reports a right click, or a host's request for the menu, as a Context
    // activation, inside the host's bus call when there is one. The menu opens
    // once, after the activation has returned, and left clicks open nothing.
    void contextActivationOpensOneMenuLater() {
        test::InterceptedQtShell shell;
        QObject owner;
        QMenu menu;
        // Declared after the shell, owner and menu, so it is destroyed before them. It leaves its
        // parent as it goes, and the owner does not delete it a second time.
        TTrayIcon component(&owner);
        component.SetPopupMenu(&menu);
        component.SetActive(true);
        QSystemTrayIcon* icon = shell.ShownIcon(shell.window, 0);
        QVERIFY(icon != nullptr);

        // Three activations are sent, but only Context may open the menu. All are emitted before
        // the loop runs, so an empty popups shows that nothing opened inside a signal.
        emit icon->activated(QSystemTrayIcon::Trigger);
        emit icon->activated(QSystemTrayIcon::DoubleClick);
        emit icon->activated(QSystemTrayIcon::Context);
        QVERIFY(shell.popups.empty());
        QCoreApplication::processEvents();
        QCOMPARE(shell.popups, std::vector<QMenu*>{&menu});
    }

    // The shell's pop-up opens at its own size, belonging to the window on top:
    // the modal dialog when one is open, else the menu's own window.
    void popupMenuOpensOverTheWindowOnTop_data() {
        QTest::addColumn<bool>("dialogOpen");
        QTest::newRow("no dialog") << false;
        QTest::newRow("a modal dialog open") << true;
    }
    void popupMenuOpensOverTheWindowOnTop() {
        QFETCH(bool, dialogOpen);
        QtDesktopShell shell(TrayProtocol::XEmbed);
        QWidget main;
        main.resize(200, 200);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // Owned by main, whose window is the expected owner of the pop-up when no dialog is open.
        auto* menu = new QMenu(&main);
        menu->addAction("Visualizza");
        menu->addAction("Chiudi");
        QDialog dialog(&main);

        bool shown = false;
        QWindow* owner = nullptr;
        QSize size;
        // PopupMenu does not return until the menu closes, so the timer has to be started first.
        // It fires inside the menu's own loop, takes the readings while the menu is visible, and
        // then closes it to let the call return.
        const auto popup = [&] {
            QTimer::singleShot(0, [&] {
                shown = menu->isVisible();
                owner = menu->windowHandle()->transientParent();
                size = menu->size();
                menu->close();
            });
            shell.PopupMenu(menu, POINT{10, 10});
        };
        if (dialogOpen) {
            // ShowModal blocks too, so the pop-up is started from a timer that fires in the
            // dialog's loop. Closing the dialog afterwards ends ShowModal and lets the checks run.
            QTimer::singleShot(0, [&] {
                popup();
                dialog.close();
            });
            ShowModal(dialog);
        } else {
            popup();
        }
        QVERIFY(shown);
        // main is visible in both rows, so the dialog row fails if the menu simply keeps its
        // parent's window.
        QCOMPARE(owner, dialogOpen ? dialog.windowHandle() : main.windowHandle());
        QCOMPARE(size, menu->sizeHint());
        // Equal limits mean that the menu is held at a fixed size, which the line above shows to
        // be its own size hint.
        QCOMPARE(menu->minimumSize(), menu->maximumSize());
    }

    // Where a pop-up cannot open (Wayland with every window hidden), the menu
    // is a small window of its own. Qt closes such a window neither when an
    // entry is chosen nor when another window takes the focus; the menu must
    // close then, and on Escape, so that the call returns, with the chosen
    // entry's handler run once, and the menu is its parent's pop-up again.
    void menuAsWindowClosesAsAPopupDoes_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("chosen");
        QTest::newRow("an entry chosen") << "Down, Return" << 1;
        QTest::newRow("another window takes the focus") << "focus" << 0;
        QTest::newRow("Escape") << "Escape" << 0;
    }
    void menuAsWindowClosesAsAPopupDoes() {
        QFETCH(QString, way);
        QFETCH(int, chosen);
        QWidget main;
        main.resize(200, 200);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* menu = new QMenu(&main);
        int shown = 0;
        QObject::connect(menu->addAction("Visualizza"), &QAction::triggered, [&] { ++shown; });
        menu->addAction("Chiudi");

        bool ownWindow = false;
        QSize size;
        bool leftOpen = false;
        QTimer::singleShot(0, [&] {
            ownWindow = menu->isWindow() && menu->windowType() == Qt::Window &&
                        menu->parentWidget() == nullptr && menu->isVisible();
            size = menu->size();
            if (way == "focus") {
                main.activateWindow();
            } else {
                for (const QString& key : way.split(", "))
                    QTest::keyClick(menu, key == "Down"     ? Qt::Key_Down
                                          : key == "Return" ? Qt::Key_Return
                                                            : Qt::Key_Escape);
            }
        });
        QTimer::singleShot(3000, menu, [&] {
            leftOpen = menu->isVisible();
            menu->close();
        });
        ExecMenuAsWindow(menu, QPoint(10, 10));
        QVERIFY(ownWindow);
        QCOMPARE(size, menu->sizeHint());
        QVERIFY(!leftOpen);
        QCOMPARE(shown, chosen);
        QVERIFY(!menu->isVisible());
        QCOMPARE(menu->parentWidget(), &main);
        QCOMPARE(menu->windowType(), Qt::Popup);
    }

    // The free functions pass their calls to whichever shell is installed. The inner block limits
    // how long the fake one is.
    void callsGoThroughTheInstalledShell() {
        {
            test::InterceptedQtShell fake;
            fake.available = false;
            fake.cursor = POINT{4, 5};
            QVERIFY(!NotificationAreaAvailable());
            fake.available = true;
            QVERIFY(NotificationAreaAvailable());
            POINT point;
            QVERIFY(GetCursorPos(&point));
            QCOMPARE(point.x, 4);
            QCOMPARE(point.y, 5);
            // A null record is reported as a failure.
            QVERIFY(!Shell_NotifyIcon(NIM_ADD, nullptr));
            // SetDesktopShell returns the shell installed before the call, so getting the fake
            // back proves that it had installed itself.
            QCOMPARE(SetDesktopShell(&fake), &fake);
        }
        // The fake is gone by now, so this call has to work without it.
        QVERIFY(SetForegroundWindow(ApplicationHandle()));
    }
};

}  // namespace kovra

// Supplies main with the application object that the event loop, widgets and pixmaps in these
// tests need.
QTEST_MAIN(kovra::TrayPlatformTest)
#include "tray_platform_test.moc"
