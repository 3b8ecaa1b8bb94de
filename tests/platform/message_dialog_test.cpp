// SPDX-License-Identifier: GPL-3.0-or-later
// The real message boxes: captioned with the application title and showing the
// program's icon, modal to the window they interrupt and to nothing else,
// whatever state the main window is in.

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/main.h"
#include "platform/message_dialog.h"
#include "platform/widgets.h"
#include "tests/support/click_probe.h"
#include "tests/support/form_fixture.h"

namespace kovra {

class MessageDialogTest : public QObject, test::FormFixture {
    Q_OBJECT

    // What was seen while the box was shown.
    struct Seen {
        bool shown = false;
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QImage windowIcon;  // the title bar's, at 32 x 32
        Qt::WindowModality modality = Qt::NonModal;
        QWidget* parent = nullptr;
        bool otherWindowReached = false;
        bool ownerReached = false;
    };

    // Shows a box of the real kind and looks at it while it is shown; the box is
    // closed afterwards whatever happens.
    Seen Show(bool error, QWidget* other) {
        Seen seen;
        MessagePresenter* recording = SetMessagePresenter(nullptr);
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            seen.shown = true;
            seen.title = box->windowTitle();
            seen.icon = box->icon();
            seen.windowIcon =
                box->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_RGB32);
            seen.modality = box->windowModality();
            seen.parent = box->parentWidget();
            seen.otherWindowReached = test::ClickReaches(other);
            if (seen.parent != nullptr)
                seen.ownerReached = test::ClickReaches(seen.parent);
            box->close();
        });
        if (error) {
            ShowErrorBox("Disk full");
        } else {
            ShowMessage("No Poss.");
        }
        SetMessagePresenter(recording);
        return seen;
    }

private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // The box blocks the window whose work it interrupts and leaves every other
    // window alone, the icon's among them; with no window of the program shown it
    // blocks nothing and stands on its own.
    void modalToTheWindowItInterrupts_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<bool>("error");
        QTest::newRow("no main window") << "none" << false;
        QTest::newRow("main window shown") << "shown" << false;
        QTest::newRow("main window shown, error box") << "shown" << true;
        QTest::newRow("main window hidden in the tray") << "hidden" << false;
        QTest::newRow("a dialog open over the main window") << "dialog" << true;
    }
    void modalToTheWindowItInterrupts() {
        QFETCH(QString, context);
        QFETCH(bool, error);
        QWidget other;
        other.resize(100, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        if (context != "none")
            StartQuietly();
        if (context == "hidden")
            form->hide();

        Seen seen;
        QWidget* expectedOwner = nullptr;
        if (context == "dialog") {
            QDialog dialog(form.get());
            expectedOwner = &dialog;
            QTimer::singleShot(0, [&] {
                seen = Show(error, &other);
                dialog.close();
            });
            ShowModal(dialog);
        } else {
            if (context == "shown")
                expectedOwner = form.get();
            seen = Show(error, &other);
        }

        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QString("Kovra"));
        QCOMPARE(seen.icon, error ? QMessageBox::Critical : QMessageBox::NoIcon);
        // The program's icon in the title bar, whoever owns the box.
        QCOMPARE(seen.windowIcon,
                 QImage(":/kovra/euro_icon.bmp").convertToFormat(QImage::Format_RGB32));
        QCOMPARE(seen.modality, Qt::WindowModal);
        QCOMPARE(seen.parent, expectedOwner);
        QVERIFY(seen.otherWindowReached);
        QVERIFY(!seen.ownerReached);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
};

}  // namespace kovra

QTEST_MAIN(kovra::MessageDialogTest)
#include "message_dialog_test.moc"
