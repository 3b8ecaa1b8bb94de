// SPDX-License-Identifier: GPL-3.0-or-later
// The about dialog: its layout, its keys, and the "About" command that builds a
// fresh dialog for each use and frees it afterwards.
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/main.h"
#include "autore/autore.h"
#include "tests/support/form_fixture.h"
#include "tests/support/rendered_pictures.h"

namespace kovra {

namespace {

// Runs body on the dialog once its modal loop is running. Whatever body does, the
// dialog is closed afterwards, so a dialog that stays open fails the test instead
// of blocking it.
void WhileShown(std::function<void(TAboutBox*)> body, bool* ran) {
    // The zero timeout fires only once an event loop runs, so call this before exec() or the menu
    // command that blocks in it. The function returns at once: body is moved into the timer's
    // lambda, while ran and whatever body captures by reference must live until the modal loop
    // ends.
    QTimer::singleShot(0, [body = std::move(body), ran] {
        // The cast gives null when no modal widget is active or when it is another kind of dialog.
        // The check then leaves only this lambda, with ran still false, so the caller's own check
        // of ran fails too.
        auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
        QVERIFY2(box != nullptr, "no about dialog is shown");
        *ran = true;
        // A failed QVERIFY inside body returns from body alone, so control still reaches the
        // closing step below.
        body(box);
        if (box->isVisible())
            box->done(QDialog::Rejected);
    });
}

void Key(QWidget* target, Qt::Key key) {
    QTest::keyClick(target, key);
}

}  // namespace

// QObject has to be the first base for moc. Qt Test runs the private slots as tests, and a slot
// whose name ends in _data supplies the rows for the slot of the same name without that ending.
class AboutBoxTest : public QObject, test::FormFixture {
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row, so no row inherits fixture
    // state from the one before.
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void dialogSettings() {
        TAboutBox box;
        QCOMPARE(box.objectName(), QString("AboutBox"));
        QCOMPARE(box.windowTitle(), QString("Autore"));
        QCOMPARE(box.size(), QSize(297, 269));
        // Equal limits mean that the user cannot resize the dialog.
        QCOMPARE(box.minimumSize(), box.maximumSize());
        QVERIFY(!(box.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(box.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(box.windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(box.font().family(), QString("Liberation Sans"));
        QCOMPARE(box.font().pixelSize(), 11);
    }

    // Places are relative to the parent named in the row. ProgramIcon at (8, 8) in Panel1, itself
    // at (8, 8), therefore lies at (16, 16) in the dialog.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");
        QTest::newRow("Panel1") << "Panel1"
                                << "AboutBox" << QRect(8, 8, 281, 217);
        QTest::newRow("ProgramIcon") << "ProgramIcon"
                                     << "Panel1" << QRect(8, 8, 71, 71);
        QTest::newRow("Copyright") << "Copyright"
                                   << "Panel1" << QRect(96, 8, 168, 13);
        QTest::newRow("StaticText1") << "StaticText1"
                                     << "Panel1" << QRect(40, 88, 209, 41);
        QTest::newRow("Label4") << "Label4"
                                << "Panel1" << QRect(8, 136, 111, 13);
        QTest::newRow("Label1") << "Label1"
                                << "Panel1" << QRect(8, 152, 131, 13);
        QTest::newRow("Label3") << "Label3"
                                << "Panel1" << QRect(9, 168, 263, 17);
        QTest::newRow("Label2") << "Label2"
                                << "Panel1" << QRect(9, 190, 263, 17);
        // The button is centred: 111 + 75 + 111 = 297, the width of the dialog.
        QTest::newRow("OKButton") << "OKButton"
                                  << "AboutBox" << QRect(111, 233, 75, 25);
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        TAboutBox box;
        // The search goes through all descendants, so it finds the labels inside Panel1 as well;
        // the parent is compared separately below.
        auto* control = box.findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), place);
        // Every text is shown whole: it fits its fixed-size label.
        if (auto* label = qobject_cast<QLabel*>(control); label != nullptr && !label->wordWrap()) {
            // Word-wrapped labels are left out because their text may take several lines, so its
            // one-line width says nothing. A label that holds only a picture has an empty text,
            // which measures 0 and passes.
            QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <=
                         label->contentsRect().width(),
                     qPrintable(label->text()));
        }
    }

    void contents() {
        TAboutBox box;
        QCOMPARE(box.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
        // Seven of these are placed by controls_data, and Label5 is the eighth. Adding a widget to
        // the panel means changing this count.
        QCOMPARE(box.Panel1->findChildren<QWidget*>().size(), 8);
        QVERIFY(!box.ProgramIcon->pixmap().isNull());
        // The stored picture keeps its full 112 x 138 pixels although the label is 71 x 71; scaled
        // contents fit it to the label when it is painted.
        QCOMPARE(box.ProgramIcon->pixmap().size(), QSize(112, 138));
        QVERIFY(box.ProgramIcon->hasScaledContents());
        QCOMPARE(box.OKButton->text(), QString("OK"));
        QVERIFY(box.OKButton->isDefault());
        QVERIFY(box.Copyright->font().bold());
        QVERIFY(box.StaticText1->font().bold());
        QVERIFY(box.StaticText1->wordWrap());
        QVERIFY(box.StaticText1->focusPolicy() & Qt::TabFocus);
        QCOMPARE(box.StaticText1->frameShadow(), QFrame::Sunken);
        // The mask drops the vertical flags, so only the horizontal alignment is compared.
        QCOMPARE(box.StaticText1->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QVERIFY(!box.StaticText1->text().isEmpty());
        QVERIFY(box.Copyright->text().contains("Kovra"));
        for (QLabel* label : {box.Label4, box.Label1}) {
            QVERIFY(label->text().startsWith("E-mail : "));
            QVERIFY(label->text().endsWith("@example.org"));
            QVERIFY(label->autoFillBackground());
            // The theme's disabled text colour serves here as a background, not as the colour of
            // the writing.
            QCOMPARE(label->palette().color(QPalette::Window),
                     QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
        }
        for (QLabel* label : {box.Label3, box.Label2}) {
            QVERIFY(label->text().startsWith("Home Page https://"));
            QVERIFY(label->text().contains("example.org"));
            QVERIFY(label->autoFillBackground());
            QCOMPARE(label->palette().color(QPalette::Window), QColor(Qt::red));
        }
        QVERIFY(box.Label5->text().contains("Kovra 2.0"));
        QCOMPARE(AboutBox, nullptr);  // only the "About" command sets it
    }

    void centredEachTimeItIsShown() {
        TAboutBox box;
        const QPoint centre = box.screen()->availableGeometry().center();
        for (int time = 0; time < 2; ++time) {
            box.show();
            // The frame's geometry is dependable only once the window system has shown the window.
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            // The tolerance of 2 pixels, horizontal and vertical offsets added, absorbs rounding:
            // a dialog 297 wide has no whole-pixel centre on a screen of even width.
            QVERIFY((box.frameGeometry().center() - centre).manhattanLength() <= 2);
            // Moving it to the corner makes the second round meaningful: it passes only if showing
            // the dialog centres it again.
            box.move(0, 0);
            box.hide();
        }
    }

    // Three targets with three keys give nine rows. Escape must leave the dialog open, although a
    // plain QDialog rejects on it.
    void keys_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        for (const char* target : {"AboutBox", "OKButton", "StaticText1"}) {
            QTest::addRow("Return on %s", target) << target << int(Qt::Key_Return) << true;
            QTest::addRow("Enter on %s", target) << target << int(Qt::Key_Enter) << true;
            QTest::addRow("Escape on %s", target) << target << int(Qt::Key_Escape) << false;
        }
    }

    void keys() {
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(bool, closes);
        TAboutBox box;
        bool ran = false;
        bool stillShown = false;
        WhileShown(
            [&](TAboutBox* shown) {
                // findChild looks only below the object it is called on, so the dialog itself
                // needs its own case.
                QWidget* widget = target == "AboutBox" ? shown : shown->findChild<QWidget*>(target);
                widget->setFocus();
                Key(widget, Qt::Key(key));
                // Read before WhileShown closes whatever is still open; after exec() the dialog
                // would be hidden in either case.
                stillShown = shown->isVisible();
            },
            &ran);
        const int result = box.exec();
        QVERIFY(ran);
        QCOMPARE(stillShown, !closes);
        // For Escape the result comes from the helper's done(), not from the key, so it is not
        // compared.
        if (closes)
            QCOMPARE(result, 1);
    }

    void closing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("OK clicked") << "ok" << 1;
        QTest::newRow("close box") << "close" << int(QDialog::Rejected);
    }

    void closing() {
        QFETCH(QString, how);
        QFETCH(int, result);
        TAboutBox box;
        bool ran = false;
        bool closed = false;
        WhileShown(
            [&](TAboutBox* shown) {
                if (how == "ok") {
                    QTest::mouseClick(shown->OKButton, Qt::LeftButton);
                } else {
                    // Closing the window takes the same route as its close button: QDialog turns
                    // the close event into a rejection, hence the expected result.
                    shown->close();
                }
                closed = !shown->isVisible();
            },
            &ran);
        QCOMPARE(box.exec(), result);
        QVERIFY(ran);
        QVERIFY(closed);
    }

    // "About" through the main window's menu: each use builds a dialog, shows it
    // modally, and frees it when it closes; the global reference follows it.
    void aboutCommand() {
        StartQuietly();

        // One way of closing per round. In the last, Escape must fail to close the dialog before
        // close() does so; if that check fails, the closer returns early and WhileShown closes the
        // dialog.
        const std::function<void(TAboutBox*)> closers[] = {
            [](TAboutBox* box) { Key(box, Qt::Key_Return); },
            [](TAboutBox* box) { QTest::mouseClick(box->OKButton, Qt::LeftButton); },
            [](TAboutBox* box) {
                Key(box, Qt::Key_Escape);
                QVERIFY(box->isVisible());
                box->close();
            },
        };
        for (const auto& closer : closers) {
            bool ran = false;
            // A QPointer becomes null when its object is destroyed, which lets the check after
            // Choose() tell a freed dialog from one merely hidden.
            QPointer<TAboutBox> shown;
            WhileShown(
                [&](TAboutBox* box) {
                    shown = box;
                    QCOMPARE(AboutBox, box);
                    QVERIFY(box->isModal());
                    QCOMPARE(box->parentWidget(), form.get());
                    // One dialog at a time: the one of the previous use is gone.
                    QCOMPARE(form->findChildren<TAboutBox*>().size(), 1);
                    closer(box);
                    // The dialog is still read here after it has closed, so it must outlive its
                    // closing and be freed only once the modal loop has ended.
                    QVERIFY(!box->isVisible());
                },
                &ran);
            // Blocks until the dialog closes, so the body has already run when the next line
            // checks ran.
            Choose("Author1");
            QVERIFY(ran);
            QVERIFY2(shown.isNull(), "the dialog is freed when it closes");
            QCOMPARE(AboutBox, nullptr);
            QVERIFY(form->findChildren<TAboutBox*>().isEmpty());
        }
        QVERIFY(messages->messages.empty());
        QVERIFY(messages->errors.empty());
    }

    void modalToTheMainWindowOnly() {
        StartQuietly();
        CheckModalToTheMainWindowOnly("Author1");
        QCOMPARE(AboutBox, nullptr);
    }

    // Every text reads at 4.5:1 or more on its background, in light and dark
    // themes. The red of the home pages stays red and the e-mail lines keep the
    // theme's grey; only the text colour gives way where the theme's is too weak.
    void textsReadWellInLightAndDarkThemes_data() { test::AddThemeRows(); }
    void textsReadWellInLightAndDarkThemes() {
        QFETCH(QPalette, palette);
        const test::ThemePalette theme(palette);
        TAboutBox box;
        // The expected background of the e-mail lines follows each row's palette, while that of
        // the home pages is a fixed red.
        const QColor greyText = palette.color(QPalette::Disabled, QPalette::Text);
        const struct {
            QLabel* text;
            QColor background;
        } texts[] = {
            {box.Copyright, palette.color(QPalette::Window)},
            {box.Label5, palette.color(QPalette::Window)},
            {box.StaticText1, palette.color(QPalette::Window)},
            {box.Label4, greyText},
            {box.Label1, greyText},
            {box.Label3, Qt::red},
            {box.Label2, Qt::red},
        };
        for (const auto& text : texts) {
            // Only the area inside the frame is taken, so the sunken edge of StaticText1 does not
            // mix its colours into the measurement.
            const QImage grab = text.text->grab(text.text->contentsRect()).toImage();
            QCOMPARE(test::Background(grab), text.background);
            // Measured on the drawn pixels, not worked out from the palette. The message rounds to
            // two decimals, so a contrast of 4.496 fails yet is printed as 4.50.
            const double contrast = test::DrawnContrast(grab);
            QVERIFY2(
                contrast >= 4.5,
                qPrintable(
                    QString("%1: %2:1").arg(text.text->objectName()).arg(contrast, 0, 'f', 2)));
        }
    }
};

}  // namespace kovra

// Supplies main(), which creates the application object that widgets need before the test object
// runs. The moc file is included after it because the Q_OBJECT class is defined in a source file,
// not a header.
QTEST_MAIN(kovra::AboutBoxTest)
#include "about_box_test.moc"
