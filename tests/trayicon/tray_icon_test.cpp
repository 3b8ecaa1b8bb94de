// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon component against a recording shell: what it sends, in which
// order and with which record, and which events mouse actions raise.

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>

#include "tests/support/recording_shell.h"
#include "tests/support/rendered_pictures.h"
#include "trayicon/trayicon.h"

namespace kovra {
namespace {

using test::Filled;

// A text of the given length whose characters tell their positions apart.
std::string Text(int length) {
    // The letters repeat every 26 positions: index 25 is 'Z' and index 26 is 'A' again. A text cut
    // to 62 characters therefore ends in 'J', as 61 % 26 is 9, and a cut in the wrong place shows
    // up as a different last letter.
    std::string text;
    for (int i = 0; i < length; ++i)
        text += static_cast<char>('A' + i % 26);
    return text;
}

}  // namespace

// Each slot drives a real TTrayIcon and then reads what reached the recording shell. The component
// is never handed that shell, so the shell has to exist before the first request goes out. Checks
// made before processEvents cover what happens inside a call, and checks after it cover what was
// queued.
class TrayIconTest : public QObject {
    Q_OBJECT

private:
    // Made anew by init and dropped by cleanup, so one test's log never counts towards another's.
    // Icons are locals of the test functions and die before cleanup runs, which means their delete
    // requests still find a shell.
    std::unique_ptr<test::RecordingShell> shell;

    // An active component with a tip, its add request already recorded and
    // cleared; window is the hidden window the shell was given.
    std::unique_ptr<TTrayIcon> ActiveIcon(HWND* window = nullptr) {
        // There is no QObject parent, so the returned pointer is the sole owner and a test can
        // destroy the component at a chosen moment with reset.
        auto icon = std::make_unique<TTrayIcon>(nullptr);
        // The tip has to be set before activation. An add with an empty tip queues a later modify,
        // which would turn up in the log after the Clear below and upset tests that expect no
        // requests.
        icon->SetToolTip("Kovra 2.0");
        icon->SetActive(true);
        // The handle is known only from the recorded add, so it must be read before Clear. If no
        // add was sent, at(0) throws instead of giving a bogus window.
        if (window != nullptr)
            *window = shell->requests.at(0).data.hWnd;
        shell->Clear();
        return icon;
    }

private slots:
    // Qt Test runs init and cleanup around every test function, and around each data row of the
    // data-driven ones.
    void init() { shell = std::make_unique<test::RecordingShell>(); }
    void cleanup() {
        // Deliver whatever is still queued while the shell exists, so that nothing left over runs
        // in the middle of the next test.
        QCoreApplication::processEvents();
        shell.reset();
    }

    void constructionStartsEmptyAndSendsNothing() {
        auto owner = std::make_unique<QObject>();
        // The parent owns the component, hence the plain new. QPointer turns null when the object
        // is deleted, which is how the test sees below that the owner took it along.
        QPointer<TTrayIcon> icon = new TTrayIcon(owner.get());
        QCOMPARE(icon->parent(), owner.get());
        QVERIFY(!icon->Active());
        QVERIFY(!icon->ShowDesigning());
        QVERIFY(!icon->Designing());
        QVERIFY(icon->ToolTip().empty());
        QVERIFY(icon->Icon() != nullptr);
        QVERIFY(icon->Icon()->Empty());
        QVERIFY(!icon->OnClick() && !icon->OnDblClick() && !icon->OnRightClick());
        QVERIFY(icon->PopupMenu() == nullptr);
        // Run the loop once as well, since a request queued by the constructor would not show up
        // before that.
        QCoreApplication::processEvents();
        QVERIFY(shell->requests.empty());

        // The owner destroys the component, and an active one takes its icon away.
        icon->SetToolTip("tip");
        icon->SetActive(true);
        // Drop the add, so that the log holds only what the destruction sends.
        shell->Clear();
        owner.reset();
        QVERIFY(icon.isNull());
        QCOMPARE(shell->Log(), std::string("delete"));
    }

    // Checks each field of the add request, then that the delete is addressed to the same icon.
    void addSendsTheWholeRecord() {
        TTrayIcon icon(nullptr);
        TIcon picture;
        picture.SetImage(Filled(Qt::red));
        icon.SetIcon(&picture);
        icon.SetToolTip("Kovra 2.0");
        icon.SetActive(true);

        QCOMPARE(shell->Log(), std::string("add"));
        // Taken by value because the delete further down adds to requests, and a reference into it
        // might not survive that.
        const NOTIFYICONDATA data = shell->requests[0].data;
        QCOMPARE(data.cbSize, DWORD{88});
        QVERIFY(data.hWnd != 0);
        QVERIFY(IsWindow(data.hWnd));
        QCOMPARE(data.uID, UINT{0});
        // 7 is NIF_MESSAGE, NIF_ICON and NIF_TIP together (1 + 2 + 4), so the shell is told to
        // read the callback message, the picture and the tip.
        QCOMPARE(data.uFlags, UINT{7});
        QCOMPARE(data.uCallbackMessage, UINT{1025});
        QVERIFY(data.hIcon != 0);
        // The handle belongs to the component's own copy of the picture, not to the local one
        // passed to SetIcon.
        QCOMPARE(data.hIcon, icon.Icon()->Handle());
        QCOMPARE(IconImage(data.hIcon), Filled(Qt::red));
        QCOMPARE(test::RecordingShell::Tip(data), std::string("Kovra 2.0"));
        // "Kovra 2.0" has nine characters, at indexes 0 to 8, so the terminator sits at index 9.
        QCOMPARE(data.szTip[9], '\0');

        // A delete names the same icon.
        icon.SetActive(false);
        QCOMPARE(shell->Log(), std::string("add delete"));
        // The window and the id together name an icon to the shell. If either differed from the
        // add, the delete would miss it.
        QCOMPARE(shell->requests[1].data.hWnd, data.hWnd);
        QCOMPARE(shell->requests[1].data.uID, UINT{0});
        // Unlike requests, which keeps the history, shown holds what is on display at this moment.
        QVERIFY(shell->shown.empty());
    }

    // Each row lists the values assigned in turn, 1 for true and 0 for false, and the requests
    // they should cause. Only a change of state sends something.
    void activeAssignments_data() {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QString>("expected");
        QTest::newRow("true twice adds once") << QList<int>{1, 1} << "add";
        QTest::newRow("false while false sends nothing") << QList<int>{0, 0} << "";
        QTest::newRow("true then false") << QList<int>{1, 0} << "add delete";
        // Traced: 1 adds, the first 0 deletes, the second 0 changes nothing, and the last 1 adds
        // again.
        QTest::newRow("on, off, on") << QList<int>{1, 0, 0, 1} << "add delete add";
    }
    void activeAssignments() {
        QFETCH(QList<int>, values);
        QFETCH(QString, expected);
        TTrayIcon icon(nullptr);
        icon.SetToolTip("tip");
        for (int value : values)
            icon.SetActive(value != 0);
        // The last value decides the final state, so a row needs at least one value: back() on an
        // empty list is undefined.
        QCOMPARE(icon.Active(), values.back() != 0);
        QCOMPARE(QString::fromStdString(shell->Log()), expected);
        QCOMPARE(shell->shown.size(), std::size_t(values.back() != 0 ? 1 : 0));
    }

    void changesWhileInactiveGoOutWithTheNextAdd() {
        TTrayIcon icon(nullptr);
        TIcon picture;
        picture.SetImage(Filled(Qt::blue));
        icon.SetIcon(&picture);
        icon.SetToolTip("first");
        icon.SetToolTip("second");
        // Setters store their values without telling the shell while the icon is inactive, so
        // "first" is overwritten and never sent.
        QVERIFY(shell->requests.empty());

        icon.SetActive(true);
        QCOMPARE(shell->Log(), std::string("add"));
        QCOMPARE(test::RecordingShell::Tip(shell->requests[0].data), std::string("second"));
        // The add takes the picture and tip as they are at activation, so one request carries all
        // the earlier changes.
        QCOMPARE(IconImage(shell->requests[0].data.hIcon), Filled(Qt::blue));
    }

    void toolTipIsCutTo62Characters_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("kept");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("one") << 1 << 1;
        // The limit lies between this row and the next: 62 characters pass unchanged, while 63
        // lose exactly one.
        QTest::newRow("62 stays whole") << 62 << 62;
        QTest::newRow("63 loses its last") << 63 << 62;
        QTest::newRow("64") << 64 << 62;
        QTest::newRow("200") << 200 << 62;
    }
    void toolTipIsCutTo62Characters() {
        QFETCH(int, length);
        QFETCH(int, kept);
        TTrayIcon icon(nullptr);
        icon.SetToolTip(Text(length));
        // The cut happens on assignment, so the getter returns the shortened text even before
        // anything is sent.
        QCOMPARE(icon.ToolTip(), Text(kept));
        icon.SetActive(true);
        // This reference is used only before the next request, which may move the stored records.
        const NOTIFYICONDATA& data = shell->requests.at(0).data;
        QCOMPARE(test::RecordingShell::Tip(data), Text(kept));
        // The terminator follows the kept text directly: for 200 characters that is index 62, for
        // the empty tip index 0.
        QCOMPARE(data.szTip[kept], '\0');
        // The same cut applies while active, and the shell gets the cut tip.
        icon.SetToolTip(Text(length) + "tail");
        // Length 1 gives "Atail", which is sent whole, while length 62 fills the limit by itself
        // and loses all of "tail". back() is the modify just sent, as the loop has not run and so
        // no queued refresh can follow it.
        QCOMPARE(test::RecordingShell::Tip(shell->requests.back().data),
                 (Text(length) + "tail").substr(0, 62));
    }

    // The setter does not compare with the current tip: assigning the same text twice sends two
    // modifies. Each carries the full set of flags and the callback message, not just the tip.
    void everyToolTipAssignmentModifiesAnActiveIcon() {
        auto icon = ActiveIcon();
        icon->SetToolTip("Kovra 2.0");
        icon->SetToolTip("Kovra 2.0");
        QCOMPARE(shell->Log(), std::string("modify modify"));
        for (const auto& request : shell->requests) {
            QCOMPARE(test::RecordingShell::Tip(request.data), std::string("Kovra 2.0"));
            QCOMPARE(request.data.uFlags, UINT{7});
            QCOMPARE(request.data.uCallbackMessage, UINT{1025});
        }
    }

    void iconIsCopiedNotReferenced() {
        auto icon = ActiveIcon();
        TIcon* own = icon->Icon();
        // Assigning the component's own picture back to it must neither damage it nor send a
        // request.
        icon->SetIcon(own);
        QVERIFY(shell->requests.empty());

        TIcon picture;
        picture.SetImage(Filled(Qt::green));
        icon->SetIcon(&picture);
        // SetIcon copies into the existing TIcon instead of replacing it, so a pointer obtained
        // from Icon() earlier stays usable.
        QCOMPARE(icon->Icon(), own);
        QCOMPARE(shell->Log(), std::string("modify"));
        QCOMPARE(shell->requests[0].data.hIcon, own->Handle());
        QCOMPARE(IconImage(shell->requests[0].data.hIcon), Filled(Qt::green));

        // Changing the caller's picture afterwards leaves the component's alone.
        picture.SetImage(Filled(Qt::yellow));
        QCOMPARE(icon->Icon()->Image(), Filled(Qt::green));
        // Still the one modify from SetIcon: a change to the caller's picture has no path to the
        // shell.
        QCOMPARE(shell->requests.size(), std::size_t(1));

        // An empty picture is sent as it is.
        TIcon empty;
        icon->SetIcon(&empty);
        // An empty picture has handle 0. The modify is still sent, with that 0 in the record.
        QCOMPARE(shell->requests.back().data.hIcon, HICON{0});
    }

    // Both rows matter because the setter must leave Active and the shell alone whether or not an
    // icon is on display.
    void showDesigningIsIgnoredInRunMode_data() {
        QTest::addColumn<bool>("active");
        QTest::newRow("inactive") << false;
        QTest::newRow("active") << true;
    }
    void showDesigningIsIgnoredInRunMode() {
        QFETCH(bool, active);
        TTrayIcon icon(nullptr);
        icon.SetToolTip("tip");
        icon.SetActive(active);
        shell->Clear();
        // Goes on, off and on again, so that a setter that stored the value or sent on a change
        // would be caught in either direction.
        for (bool value : {true, false, true}) {
            icon.SetShowDesigning(value);
            QVERIFY(!icon.ShowDesigning());
        }
        QVERIFY(shell->requests.empty());
        QCOMPARE(icon.Active(), active);
    }

    // In design mode ShowDesigning, not Active, puts the icon on display and takes it away.
    // Setting Active alone changes the property and sends nothing.
    void designMode() {
        TTrayIcon icon(nullptr);
        icon.SetDesigning(true);
        icon.SetToolTip("tip");
        icon.SetActive(true);
        QVERIFY(icon.Active());
        QVERIFY(shell->requests.empty());

        icon.SetShowDesigning(true);
        // Setting the same value again sends no second add.
        icon.SetShowDesigning(true);
        QVERIFY(icon.ShowDesigning());
        icon.SetToolTip("other");
        icon.SetShowDesigning(false);
        // Traced: the first SetShowDesigning(true) adds, the tip modifies because Active is also
        // set, and SetShowDesigning(false) deletes.
        QCOMPARE(shell->Log(), std::string("add modify delete"));
        QCOMPARE(test::RecordingShell::Tip(shell->requests[1].data), std::string("other"));

        // Without Active, changes are not sent even while shown in design mode.
        icon.SetActive(false);
        icon.SetShowDesigning(true);
        // Clears the add from showing the icon again, so that a modify from the next line would be
        // the only entry.
        shell->Clear();
        icon.SetToolTip("third");
        QVERIFY(shell->requests.empty());
    }

    // In run mode Active decides whether destruction sends a delete, and in design mode
    // ShowDesigning does. The "active only" row shows that Active does not count there.
    void destruction_data() {
        QTest::addColumn<bool>("designing");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("showDesigning");
        QTest::addColumn<QString>("expected");
        QTest::newRow("run mode, active") << false << true << false << "delete";
        QTest::newRow("run mode, inactive") << false << false << false << "";
        QTest::newRow("design mode, shown") << true << false << true << "delete";
        QTest::newRow("design mode, active only") << true << true << false << "";
        QTest::newRow("design mode, neither") << true << false << false << "";
    }
    void destruction() {
        QFETCH(bool, designing);
        QFETCH(bool, active);
        QFETCH(bool, showDesigning);
        QFETCH(QString, expected);
        auto icon = std::make_unique<TTrayIcon>(nullptr);
        icon->SetDesigning(designing);
        icon->SetToolTip("tip");
        // Going on and off first makes the run mode rows send requests, so even the inactive one
        // has had an icon before it is destroyed. In design mode these calls send nothing.
        icon->SetActive(true);
        icon->SetActive(false);
        icon->SetActive(active);
        icon->SetShowDesigning(showDesigning);
        // Remembers the window while it can still be read from a record. Where no request was ever
        // made it is 0, and those rows expect no delete, so the value is not used.
        const HWND window = shell->requests.empty() ? 0 : shell->requests.back().data.hWnd;
        shell->Clear();

        icon.reset();
        QCOMPARE(QString::fromStdString(shell->Log()), expected);
        if (!expected.isEmpty()) {
            // The delete must name the window used by the earlier requests, although that window
            // is gone by the time the check runs.
            QCOMPARE(shell->requests[0].data.hWnd, window);
            QVERIFY(!IsWindow(window));
        }
        QVERIFY(shell->shown.empty());
    }

    // The shell refuses each request, yet the component's state follows the assignments. Active
    // stays true after the failed add, so switching it off still sends a delete.
    void failedRequestsRollNothingBack() {
        shell->succeed = false;
        TTrayIcon icon(nullptr);
        icon.SetToolTip("tip");
        icon.SetActive(true);
        QVERIFY(icon.Active());
        icon.SetActive(false);
        QVERIFY(!icon.Active());
        QCOMPARE(shell->Log(), std::string("add delete"));
    }

    // Activating with an empty tip adds the icon at once and queues one modify for the event loop.
    // The modify repeats the full record: same window, same picture, still no tip.
    void emptyTipIsRefreshedOnceTheLoopRuns() {
        TTrayIcon icon(nullptr);
        TIcon picture;
        picture.SetImage(Filled(Qt::red));
        icon.SetIcon(&picture);
        icon.SetActive(true);
        QCOMPARE(shell->Log(), std::string("add"));

        QCoreApplication::processEvents();
        QCOMPARE(shell->Log(), std::string("add modify"));
        const NOTIFYICONDATA& added = shell->requests[0].data;
        const NOTIFYICONDATA& refreshed = shell->requests[1].data;
        QCOMPARE(refreshed.hWnd, added.hWnd);
        QCOMPARE(refreshed.hIcon, added.hIcon);
        QCOMPARE(test::RecordingShell::Tip(refreshed), std::string());
        QCOMPARE(refreshed.uFlags, UINT{7});

        // A second pass shows that the refresh does not queue itself again.
        QCoreApplication::processEvents();
        QCOMPARE(shell->requests.size(), std::size_t(2));
    }

    void refreshQueuedForADestroyedIconIsDropped() {
        auto icon = std::make_unique<TTrayIcon>(nullptr);
        // No tip is set, so this add queues the refresh that must not reach the destroyed
        // component. A modify in the log after the delete would mean that it did.
        icon->SetActive(true);
        icon.reset();
        QCoreApplication::processEvents();
        QCOMPARE(shell->Log(), std::string("add delete"));
    }

    // The mouse column lists the lParam values posted in order, and the last three columns say how
    // often each event should be raised.
    void mouseMessages_data() {
        QTest::addColumn<int>("message");
        QTest::addColumn<QList<int>>("mouse");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("doubleClicks");
        QTest::addColumn<int>("rightClicks");
        QTest::newRow("left release") << 1025 << QList<int>{514} << 1 << 0 << 0;
        // The releases and the double click are counted separately: the two 514 raise two clicks
        // and the 515 between them one double click.
        QTest::newRow("left double click") << 1025 << QList<int>{514, 515, 514} << 2 << 1 << 0;
        QTest::newRow("right release") << 1025 << QList<int>{517} << 0 << 0 << 1;
        QTest::newRow("moves, presses, middle button, right double click")
            << 1025 << QList<int>{512, 513, 516, 518, 519, 520} << 0 << 0 << 0;
        // The same mouse codes under a number other than the record's callback message, 1025, must
        // raise nothing.
        QTest::newRow("another message number") << 1027 << QList<int>{514, 515, 517} << 0 << 0 << 0;
    }
    void mouseMessages() {
        QFETCH(int, message);
        QFETCH(QList<int>, mouse);
        QFETCH(int, clicks);
        QFETCH(int, doubleClicks);
        QFETCH(int, rightClicks);
        HWND window = 0;
        auto icon = ActiveIcon(&window);
        int gotClicks = 0, gotDoubleClicks = 0, gotRightClicks = 0;
        // A failed QCOMPARE returns from the lambda before the count goes up, so a wrong sender
        // also shows as a wrong count later on.
        icon->SetOnClick([&](QObject* sender) {
            QCOMPARE(sender, icon.get());
            ++gotClicks;
        });
        icon->SetOnDblClick([&](QObject* sender) {
            QCOMPARE(sender, icon.get());
            ++gotDoubleClicks;
        });
        icon->SetOnRightClick(
            [&](QObject*, TMouseButton, TShiftState, int, int) { ++gotRightClicks; });
        for (int lParam : mouse)
            QVERIFY(PostMessage(window, UINT(message), 0, lParam));
        // Posted messages wait for the event loop.
        QCOMPARE(gotClicks + gotDoubleClicks + gotRightClicks, 0);
        QCoreApplication::processEvents();
        QCOMPARE(gotClicks, clicks);
        QCOMPARE(gotDoubleClicks, doubleClicks);
        QCOMPARE(gotRightClicks, rightClicks);
        // Mouse actions raise events but do not add, modify or delete the icon.
        QVERIFY(shell->requests.empty());
    }

    void rightClick_data() {
        QTest::addColumn<bool>("withMenu");
        QTest::addColumn<bool>("withEvent");
        QTest::addColumn<QString>("expected");
        // The cursor position is read on every right click, even when nothing makes use of it.
        QTest::newRow("neither menu nor event") << false << false << "cursor";
        QTest::newRow("event only") << false << true << "cursor event";
        QTest::newRow("menu only") << true << false << "cursor foreground popup";
        // The program is brought to the front before the menu opens, and the event comes only
        // after the menu has closed.
        QTest::newRow("menu and event") << true << true << "cursor foreground popup event";
    }
    void rightClick() {
        QFETCH(bool, withMenu);
        QFETCH(bool, withEvent);
        QFETCH(QString, expected);
        HWND window = 0;
        auto icon = ActiveIcon(&window);
        QMenu menu;
        if (withMenu)
            icon->SetPopupMenu(&menu);
        // The starting values differ from the expected ones, so the checks below cannot pass
        // unless the handler was given the right arguments.
        QObject* sender = nullptr;
        TMouseButton button = TMouseButton::mbLeft;
        TShiftState shift = ssShift;
        int x = 0, y = 0;
        if (withEvent) {
            icon->SetOnRightClick([&](QObject* s, TMouseButton b, TShiftState st, int ex, int ey) {
                shell->log.push_back("event");
                sender = s;
                button = b;
                shift = st;
                x = ex;
                y = ey;
            });
        }
        PostMessage(window, 1025, 0, 517);
        QCoreApplication::processEvents();

        QCOMPARE(QString::fromStdString(shell->Log()), expected);
        if (withMenu) {
            // The application's window is brought to the front, not the hidden window that
            // receives the messages.
            QCOMPARE(shell->foreground.at(0), ApplicationHandle());
            QVERIFY(shell->foreground.at(0) != window);
            QCOMPARE(shell->popups.at(0).menu, &menu);
            // The menu and the event get the same point. The log has "cursor" only once, so it was
            // read a single time, before the menu opened.
            QCOMPARE(shell->popups.at(0).at.x, 321);
            QCOMPARE(shell->popups.at(0).at.y, 123);
        }
        if (withEvent) {
            QCOMPARE(sender, icon.get());
            QVERIFY(button == TMouseButton::mbRight);
            QCOMPARE(shift, TShiftState{0});
            QCOMPARE(x, 321);
            QCOMPARE(y, 123);
        }
        QVERIFY(shell->requests.empty());
    }

    // The right click is posted first, yet the click lands between "foreground" and "popup":
    // handling the right click runs the messages already waiting before it opens the menu.
    void pendingMessagesRunBeforeTheMenuOpens() {
        HWND window = 0;
        auto icon = ActiveIcon(&window);
        QMenu menu;
        icon->SetPopupMenu(&menu);
        int clicks = 0;
        icon->SetOnClick([&](QObject*) {
            shell->log.push_back("click");
            ++clicks;
        });
        PostMessage(window, 1025, 0, 517);
        PostMessage(window, 1025, 0, 514);
        QCoreApplication::processEvents();
        QCOMPARE(shell->Log(), std::string("cursor foreground click popup"));
        QCOMPARE(clicks, 1);
    }

    void menuChoiceRunsBeforeTheEvent() {
        HWND window = 0;
        auto icon = ActiveIcon(&window);
        QMenu menu;
        QAction* first = menu.addAction("first");
        QAction* second = menu.addAction("second");
        connect(first, &QAction::triggered, this, [&] { shell->log.push_back("first"); });
        connect(second, &QAction::triggered, this, [&] { shell->log.push_back("second"); });
        icon->SetPopupMenu(&menu);
        icon->SetOnRightClick(
            [&](QObject*, TMouseButton, TShiftState, int, int) { shell->log.push_back("event"); });
        // The shell calls choose in place of a user picking from the open menu. Triggering index 1
        // runs the second action while the pop-up call is still active, so it is logged before the
        // event.
        shell->choose = [](QMenu* shown) { shown->actions().at(1)->trigger(); };
        PostMessage(window, 1025, 0, 517);
        QCoreApplication::processEvents();
        QCOMPARE(shell->Log(), std::string("cursor foreground popup second event"));
    }

    // Right clicks that arrive while the menu is about to open (already queued)
    // or open (delivered by the menu's own loop) join that menu: it opens once,
    // never inside itself, and the event is raised once. The next right click
    // after it closed opens it again.
    void rightClicksJoinTheMenuThatIsOpening_data() {
        QTest::addColumn<int>("queued");
        QTest::addColumn<int>("whileOpen");
        QTest::newRow("one click") << 1 << 0;
        QTest::newRow("two queued") << 2 << 0;
        QTest::newRow("a thousand queued") << 1000 << 0;
        QTest::newRow("three while open") << 1 << 3;
        QTest::newRow("thirty thousand while open") << 1 << 30000;
        QTest::newRow("queued and while open") << 50 << 50;
    }
    void rightClicksJoinTheMenuThatIsOpening() {
        QFETCH(int, queued);
        QFETCH(int, whileOpen);
        HWND window = 0;
        auto icon = ActiveIcon(&window);
        QMenu menu;
        icon->SetPopupMenu(&menu);
        int rightClicks = 0;
        icon->SetOnRightClick(
            [&](QObject*, TMouseButton, TShiftState, int, int) { ++rightClicks; });
        int depth = 0, deepest = 0;
        // Runs while the menu counts as open. depth rises on entry and falls on exit, so a menu
        // opened inside another would push deepest to 2.
        shell->choose = [&](QMenu*) {
            deepest = std::max(deepest, ++depth);
            for (int i = 0; i < whileOpen; ++i)
                PostMessage(window, 1025, 0, 517);
            // Delivers the clicks just posted from inside the open menu, as a real menu's own loop
            // would.
            QCoreApplication::processEvents();
            --depth;
        };
        for (int i = 0; i < queued; ++i)
            PostMessage(window, 1025, 0, 517);
        QCoreApplication::processEvents();
        QCOMPARE(shell->popups.size(), std::size_t{1});
        QCOMPARE(deepest, 1);
        // In the last row 50 queued clicks and 50 more made while open still come to one menu and
        // one event.
        QCOMPARE(rightClicks, 1);

        // The joining must end when the menu closes, or this click would be swallowed and both
        // counts would stay at 1.
        PostMessage(window, 1025, 0, 517);
        QCoreApplication::processEvents();
        QCOMPARE(shell->popups.size(), std::size_t{2});
        QCOMPARE(rightClicks, 2);
    }

    void componentDestroyedFromItsMenuRaisesNothingAfter() {
        HWND window = 0;
        auto icon = ActiveIcon(&window);
        QMenu menu;
        icon->SetPopupMenu(&menu);
        int rightClicks = 0;
        icon->SetOnRightClick(
            [&](QObject*, TMouseButton, TShiftState, int, int) { ++rightClicks; });
        // Destroys the component while its own right click handling is still running. Once the
        // pop-up returns, that code may not touch the component again, so the event is not raised.
        shell->choose = [&](QMenu*) { icon.reset(); };
        PostMessage(window, 1025, 0, 517);
        QCoreApplication::processEvents();
        // The delete comes from destroying an active icon, and nothing follows it.
        QCOMPARE(shell->Log(), std::string("cursor foreground popup delete"));
        QCOMPARE(rightClicks, 0);
        QVERIFY(!IsWindow(window));
    }
};

}  // namespace kovra

// The .moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(kovra::TrayIconTest)
#include "tray_icon_test.moc"
