// SPDX-License-Identifier: GPL-3.0-or-later
// Tray mode of the main window against a recording shell: "SysTray", the icon's
// menu ("Visualizza", "Chiudi") popped up or drawn by the notification area,
// "&Exit", dialogs open meanwhile, and the main window without a notification
// area or after it went away.

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>

#include "app/main.h"
#include "autore/autore.h"
#include "nazioni/nazioni.h"
#include "platform/drawn_picture.h"
#include "platform/message_dialog.h"
#include "tests/support/form_fixture.h"
#include "tests/support/recording_shell.h"
#include "tests/support/worked_example.h"
#include "trayicon/trayicon.h"

namespace kovra {

class TrayModeTest : public QObject, test::FormFixture {
    Q_OBJECT

    std::unique_ptr<test::RecordingShell> shell;

    // The hidden window of the one icon shown.
    HWND IconWindow() {
        if (shell->shown.size() != 1)
            return 0;
        return shell->shown.begin()->first.first;
    }

    // A right click on the icon, and the user picks the named item of the menu.
    void ChooseFromIconMenu(const char* name) {
        const HWND window = IconWindow();
        QVERIFY(window != 0);
        shell->choose = [name](QMenu* menu) {
            auto* action = menu->findChild<QAction*>(name);
            QVERIFY2(action != nullptr, name);
            action->trigger();
        };
        QVERIFY(PostMessage(window, 1025, 0, WM_RBUTTONUP));
        QCoreApplication::processEvents();
        shell->choose = nullptr;
    }

    // The main window as "Visualizza" must leave it: shown, not minimised, active.
    void CheckShownNormally() {
        QVERIFY(form->isVisible());
        QVERIFY(!form->isMinimized());
        QVERIFY(!(form->windowState() & Qt::WindowMinimized));
        QTRY_VERIFY(form->windowHandle()->isActive());
    }

    void CheckOneIcon() {
        QCOMPARE(shell->shown.size(), std::size_t(1));
        const NOTIFYICONDATA& data = shell->shown.begin()->second;
        QCOMPARE(test::RecordingShell::Tip(data), std::string("Kovra 2.0"));
        QCOMPARE(data.hIcon, form->TrayIcon1->Icon()->Handle());
        QCOMPARE(shell->Of(NIM_ADD).size(), std::size_t(1));
        QVERIFY(shell->Of(NIM_DELETE).empty());
    }

private slots:
    void init() {
        SetUp();
        shell = std::make_unique<test::RecordingShell>();
    }

    void cleanup() {
        form.reset();
        shell.reset();
        TearDown();
    }

    void iconAndMenuAsCreated() {
        StartWithTheLira();
        TTrayIcon* icon = form->findChild<TTrayIcon*>("TrayIcon1");
        QVERIFY(icon != nullptr);
        QCOMPARE(icon, form->TrayIcon1);
        QCOMPARE(icon->parent(), form.get());
        QVERIFY(!icon->Active());
        QVERIFY(!icon->ShowDesigning());
        QCOMPARE(icon->ToolTip(), std::string("Kovra 2.0"));
        QCOMPARE(icon->Icon()->Image(), QImage(":/kovra/euro_icon.bmp"));
        // With its drawings at the other sizes notification areas show.
        QCOMPARE(icon->Icon()->Images(), ProgramIconImages());
        QVERIFY(!icon->OnClick() && !icon->OnDblClick() && !icon->OnRightClick());
        QCOMPARE(icon->PopupMenu(), form->pop);
        QCOMPARE(form->pop->actions().size(), 2);
        QCOMPARE(form->pop->actions()[0], form->Visualizza1);
        QCOMPARE(form->pop->actions()[0]->text(), QString("Visualizza"));
        QCOMPARE(form->pop->actions()[1], form->Chiudi1);
        QCOMPARE(form->pop->actions()[1]->text(), QString("Chiudi"));
        // Every start begins with the window shown and no icon.
        QVERIFY(form->isVisible());
        QVERIFY(shell->requests.empty());
    }

    void sysTrayAndVisualizzaKeepOneIcon() {
        StartWithTheLira();
        for (int round = 0; round < 3; ++round) {
            Choose("SysTray1");
            QVERIFY(!form->isVisible());
            QVERIFY(form->TrayIcon1->Active());
            QVERIFY(!form->TrayIcon1->ShowDesigning());
            CheckOneIcon();

            ChooseFromIconMenu("Visualizza1");
            QVERIFY(form->isVisible());
            CheckOneIcon();
            // One right click, one menu.
            QCOMPARE(shell->popups.size(), std::size_t(round + 1));
            QCOMPARE(shell->popups.back().menu, form->pop);
            QCOMPARE(shell->popups.back().at.x, shell->cursor.x);
        }
        // "Visualizza" while the window is shown leaves it shown and the icon alone.
        ChooseFromIconMenu("Visualizza1");
        QVERIFY(form->isVisible());
        CheckOneIcon();
        QVERIFY(shell->Of(NIM_MODIFY).empty());
    }

    // The menu is handed to the notification area before the icon is first
    // added, for hosts that read it once, as the icon appears; it is taken back
    // with the icon's component.
    void iconMenuIsOfferedToHostsThatDrawMenus() {
        StartWithTheLira();
        QCOMPARE(shell->menus.size(), std::size_t(1));
        QCOMPARE(shell->menus.begin()->second, form->pop);
        QVERIFY(shell->requests.empty());

        Choose("SysTray1");
        CheckOneIcon();
        QVERIFY(shell->menus.begin()->first == shell->shown.begin()->first);
        // A host that draws the menu runs the same handlers as the pop-up.
        form->Visualizza1->trigger();
        CheckShownNormally();
        form.reset();
        QVERIFY(shell->menus.empty());
    }

    void leftClicksOnTheIconDoNothing() {
        StartWithTheLira();
        Choose("SysTray1");
        shell->Clear();
        const HWND window = IconWindow();
        for (LPARAM mouse : {WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
            QVERIFY(PostMessage(window, 1025, 0, mouse));
        }
        QCoreApplication::processEvents();
        QVERIFY(!form->isVisible());
        QVERIFY(shell->log.empty());
        QCOMPARE(shell->shown.size(), std::size_t(1));
    }

    void chiudiEndsWithoutSaving_data() {
        QTest::addColumn<bool>("windowShown");
        QTest::newRow("from the tray") << false;
        QTest::newRow("window and icon") << true;
    }
    void chiudiEndsWithoutSaving() {
        QFETCH(bool, windowShown);
        StartWithTheLira();
        Choose("SysTray1");
        if (windowShown)
            ChooseFromIconMenu("Visualizza1");
        test::WriteFileBytes("money.vlt", "untouched");

        ChooseFromIconMenu("Chiudi1");
        QVERIFY(!form->isVisible());
        QCOMPARE(test::ReadFileBytes("money.vlt"), std::string("untouched"));
        QVERIFY(messages->messages.empty());
        // The icon goes with the main window's components.
        QCOMPARE(shell->shown.size(), std::size_t(1));
        form.reset();
        QVERIFY(shell->shown.empty());
        QCOMPARE(shell->Of(NIM_DELETE).size(), std::size_t(1));
    }

    void exitRemovesTheIconAfterSaving() {
        StartWithTheLira();
        Choose("SysTray1");
        ChooseFromIconMenu("Visualizza1");
        form->UpDown1->setValue(3);  // a change that "&Exit" saves
        shell->Clear();

        Choose("Exit1");
        QCOMPARE(test::ReadFileBytes("money.vlt"), test::WorkedExampleWithDecimals(3));
        QVERIFY(!form->isVisible());
        QVERIFY(!form->TrayIcon1->Active());
        QCOMPARE(shell->Log(), std::string("delete"));
        QVERIFY(shell->shown.empty());
        form.reset();
        QCOMPARE(shell->Log(), std::string("delete"));
    }

    void exitWithoutIconSendsNothing() {
        StartWithTheLira();
        Choose("Exit1");
        QVERIFY(!form->isVisible());
        form.reset();
        QVERIFY(shell->requests.empty());
    }

    // "Visualizza" gives back a normal, active window whatever state it was left
    // in, by the user, by the window manager or by "SysTray" without a
    // notification area.
    void visualizzaGivesBackANormalWindow_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("minimised, then SysTray") << "minimised, tray";
        QTest::newRow("minimised with the icon shown") << "minimised";
        QTest::newRow("SysTray without a notification area, then with one") << "fallback";
    }
    void visualizzaGivesBackANormalWindow() {
        QFETCH(QString, before);
        StartWithTheLira();
        if (before == "fallback") {
            shell->available = false;
            Choose("SysTray1");
            QVERIFY(form->isMinimized());
            shell->available = true;
        } else {
            Choose("SysTray1");
            ChooseFromIconMenu("Visualizza1");
            form->showMinimized();
            QVERIFY(form->isMinimized());
        }
        if (before != "minimised") {
            Choose("SysTray1");
            QVERIFY(!form->isVisible());
        }

        ChooseFromIconMenu("Visualizza1");
        CheckShownNormally();
        CheckOneIcon();
    }

    // With a modal dialog open, "Visualizza" brings the main window back and
    // then the dialog, which keeps the keyboard.
    void visualizzaBringsTheOpenDialogForward_data() {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("main window minimised") << true;
        QTest::newRow("main window hidden") << false;
    }
    void visualizzaBringsTheOpenDialogForward() {
        QFETCH(bool, minimised);
        StartWithTheLira();
        Choose("SysTray1");
        ChooseFromIconMenu("Visualizza1");
        bool ran = false;
        QTimer::singleShot(0, form.get(), [&] {
            QPointer<TAboutBox> box = AboutBox;
            QVERIFY(box != nullptr);
            if (minimised) {
                form->showMinimized();
            } else {
                form->hide();
            }
            ChooseFromIconMenu("Visualizza1");
            CheckShownNormally();
            QTRY_COMPARE(QGuiApplication::focusWindow(), box->windowHandle());
            QVERIFY(box->isVisible());
            ran = true;
            box->close();
        });
        form->Author1Click();
        QVERIFY(ran);
    }

    // "Chiudi" with a dialog open, from the pop-up or from a menu the host drew:
    // the dialog closes through its own close handling (the currency table saves
    // its rates), a message box is just closed, and the program ends with 0.
    void chiudiWithADialogOpen_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("hostMenu");
        for (const char* dialog : {"currency table", "about box", "message", "error box"}) {
            QTest::newRow(qPrintable(QString(dialog) + ", pop-up")) << dialog << false;
            QTest::newRow(qPrintable(QString(dialog) + ", host's menu")) << dialog << true;
        }
    }
    void chiudiWithADialogOpen() {
        QFETCH(QString, dialog);
        QFETCH(bool, hostMenu);
        StartWithTheLira();
        Choose("SysTray1");
        ChooseFromIconMenu("Visualizza1");
        test::WriteFileBytes("money.vlt", "untouched");
        // The message boxes themselves, not their record.
        const bool box = dialog == "message" || dialog == "error box";
        MessagePresenter* recording = box ? SetMessagePresenter(nullptr) : nullptr;

        bool open = false;
        const int exitCode = test::RunTheProgram(
            form.get(),
            [&] {
                if (dialog == "currency table") {
                    form->Nazioni1Click();
                } else if (dialog == "about box") {
                    form->Author1Click();
                } else if (dialog == "message") {
                    ShowMessage("No Poss.");
                } else {
                    ShowErrorBox("Disk full");
                }
            },
            [&] {
                open = QApplication::activeModalWidget() != nullptr;
                test::TypeIntoTheOpenTable();
                if (hostMenu) {
                    form->Chiudi1->trigger();
                } else {
                    ChooseFromIconMenu("Chiudi1");
                }
            });
        if (box)
            SetMessagePresenter(recording);

        QVERIFY(open);
        QCOMPARE(exitCode, 0);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(!form->isVisible());
        QCOMPARE(test::ReadFileBytes("money.vlt"), std::string("untouched"));
        if (dialog == "currency table")
            QVERIFY(test::ReadFileBytes("nazioni.vlt").find("\r\n166\r\n") != std::string::npos);
    }

    // A notification area that goes away while the window is hidden gives the
    // window back at once; when it returns the icon is still the one icon, and
    // "SysTray" works as before. A window that is shown stays as it is.
    void notificationAreaGoingAway_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("tray") << "tray";
        QTest::newRow("window and icon, minimised") << "minimised";
        QTest::newRow("window only") << "window";
    }
    void notificationAreaGoingAway() {
        QFETCH(QString, state);
        StartWithTheLira();
        if (state != "window")
            Choose("SysTray1");
        if (state == "minimised") {
            ChooseFromIconMenu("Visualizza1");
            form->showMinimized();
        }
        shell->Clear();

        shell->SetAvailable(false);
        QCoreApplication::processEvents();
        if (state == "minimised") {
            QVERIFY(form->isMinimized());
        } else {
            CheckShownNormally();
        }
        QVERIFY(shell->requests.empty());

        shell->SetAvailable(true);
        QCoreApplication::processEvents();
        QVERIFY(shell->requests.empty());
        if (state == "window") {
            QVERIFY(shell->shown.empty());
            return;
        }
        QVERIFY(form->TrayIcon1->Active());
        Choose("SysTray1");
        QVERIFY(!form->isVisible());
        QCOMPARE(shell->shown.size(), std::size_t(1));
        QVERIFY(shell->requests.empty());
    }

    // Without a notification area "SysTray" minimises the window. Chosen from
    // the open "&Main" menu: as the menu closes Qt asks for the main window to
    // be activated, and the window is minimised only once that activation has
    // given it the focus (a compositor would show a window minimised before its
    // activation again). Where the focus stays on another window, the window is
    // minimised within a moment all the same; with the focus on it, at once.
    void withoutNotificationAreaSysTrayMinimises_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("the focus on the window") << "window";
        QTest::newRow("chosen from the open menu") << "menu";
        QTest::newRow("the focus kept by another window") << "other";
    }
    void withoutNotificationAreaSysTrayMinimises() {
        QFETCH(QString, focus);
        shell->available = false;
        StartWithTheLira();
        QWidget other;
        const QWindow* focusWhenMinimised = nullptr;
        bool minimised = false;
        connect(form->windowHandle(), &QWindow::windowStateChanged, this,
                [&](Qt::WindowState state) {
                    if (state == Qt::WindowMinimized && !minimised) {
                        minimised = true;
                        focusWhenMinimised = QGuiApplication::focusWindow();
                    }
                });
        if (focus == "menu") {
            QTest::keyClick(form.get(), Qt::Key_M, Qt::AltModifier);
            QTRY_COMPARE(QGuiApplication::focusWindow(), form->Main1->windowHandle());
            QTest::keyClick(form->Main1, Qt::Key_Down);
            QCOMPARE(form->Main1->activeAction(), form->SysTray1);
            QTest::keyClick(form->Main1, Qt::Key_Return);
        } else {
            if (focus == "other") {
                other.show();
                QTRY_COMPARE(QGuiApplication::focusWindow(), other.windowHandle());
            }
            Choose("SysTray1");
        }
        if (focus == "window")
            QVERIFY(minimised);
        QTRY_VERIFY_WITH_TIMEOUT(minimised, 2000);
        QCOMPARE(focusWhenMinimised,
                 focus == "other" ? other.windowHandle() : form->windowHandle());
        QVERIFY(form->isVisible());
        QVERIFY(form->isMinimized());
        QVERIFY(!form->TrayIcon1->Active());
        QVERIFY(shell->requests.empty());
    }
};

}  // namespace kovra

QTEST_MAIN(kovra::TrayModeTest)
#include "tray_mode_test.moc"
