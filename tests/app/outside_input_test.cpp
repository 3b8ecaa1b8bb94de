// SPDX-License-Identifier: GPL-3.0-or-later
// What users and their machines give the windows from outside: pasted and
// dropped text with line breaks and control characters, names that look like
// markup, huge names, long entries, pictures of the wrong size, and locales that
// write digits in their own script. Each case checks the window and the data
// files byte for byte.

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "app/amount.h"
#include "app/main.h"
#include "nazioni/nazioni.h"
#include "platform/message_dialog.h"
#include "tests/support/form_fixture.h"
#include "tests/support/worked_example.h"

namespace kovra {

namespace {

using test::AccessibleName;
using test::Text;

const char kDefaultRates[] =
    "1936,27\r\n1,170\r\n6,559\r\n1,95583\r\n166,386\r\n2,203\r\n0,71\r\n130,960\r\n"
    "40,339\r\n1,61\r\n0\r\n\r\n";

}  // namespace

class OutsideInputTest : public QObject, test::FormFixture {
    Q_OBJECT

private slots:
    void init() { SetUp(); }
    void cleanup() {
        QLocale::setDefault(QLocale::c());
        TearDown();
    }

    // Whatever reaches a rate box (typed, pasted, dropped or inserted), it stays
    // one line without control characters; the rest of the box is kept.
    void rateBoxesKeepOneLine_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("after");
        QTest::newRow("a spreadsheet cell") << "" << 0 << "1936,27\r\n"
                                            << "1936,27";
        QTest::newRow("a line end only") << "" << 0 << "1936,27\n"
                                         << "1936,27";
        QTest::newRow("two lines") << "" << 0 << "1936,27\r\n2000\r\n"
                                   << "1936,27";
        QTest::newRow("into the middle") << "1234" << 2 << "5\n6"
                                         << "12534";
        QTest::newRow("a lone CR") << "" << 0 << "7\r8"
                                   << "7";
        QTest::newRow("tab, Ctrl-Z, escape, DEL") << "" << 0
                                                  << "1\t9\x1a"
                                                     "3\x1b\x7f"
                                                     "6"
                                                  << "1936";
        QTest::newRow("Unicode line separator") << "1" << 1 << "2\u20283"
                                                << "12";
        QTest::newRow("Unicode paragraph separator") << "" << 0 << "4\u20295"
                                                     << "4";
        QTest::newRow("first line empty") << "9" << 1 << "\n1"
                                          << "9";
    }
    void rateBoxesKeepOneLine() {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, inserted);
        QFETCH(QString, after);
        StartQuietly();
        WithTable([&](TFormNazioni& table) {
            for (QLineEdit* edit : {table.edItalia, table.edFreeName}) {
                // A paste from the clipboard.
                edit->setText(before);
                edit->setCursorPosition(cursor);
                QGuiApplication::clipboard()->setText(inserted);
                edit->paste();
                QCOMPARE(edit->text(), after);
                // A drop or an input method: the same insertion by another road.
                edit->setText(before);
                edit->setCursorPosition(cursor);
                edit->insert(inserted);
                QCOMPARE(edit->text(), after);
            }
        });
        // Twelve lines, each box on its own: the next opening finds every row in place.
        const std::string expected = after.toStdString() +
                                     "\r\n1,170\r\n6,559\r\n1,95583\r\n166,386\r\n2,203\r\n0,71\r\n"
                                     "130,960\r\n40,339\r\n1,61\r\n0\r\n" +
                                     after.toStdString() + "\r\n";
        QCOMPARE(test::ReadFileBytes("nazioni.vlt"), expected);
    }

    // A pasted line end in the free name reaches neither the settings file nor the
    // rates file: both read back whole.
    void pastedFreeNameKeepsTheFilesReadable() {
        test::CopyFlagFiles();
        StartQuietly();
        WithTable([&](TFormNazioni& table) {
            QGuiApplication::clipboard()->setText("Corona\r\n");
            table.edFreeName->paste();
            table.edFree->setText("7,5");
            QTest::mouseClick(table.Freedom, Qt::LeftButton);
        });
        QVERIFY(messages->errors.empty());
        QCOMPARE(test::ReadFileBytes("money.vlt"),
                 "Corona\r\n 7.50000000000000E+0000\r\n0\r\nFree.ico\r\n");
        QVERIFY(test::ReadFileBytes("nazioni.vlt").ends_with("\r\n7,5\r\nCorona\r\n"));
        form.reset();
        StartQuietly();
        QVERIFY(messages->errors.empty());
        QCOMPARE(form->MoneyName, std::string("Corona"));
    }

    // A rate or name far longer than Qt's default limit for an edit box is kept
    // whole, in the box and in the file.
    void longLinesAreNeverCut() {
        const std::string longRate = std::string(40000, '1') + ",5";
        std::string rates = kDefaultRates;
        rates.replace(0, 7, longRate);
        test::WriteFileBytes("nazioni.vlt", rates);
        StartQuietly();
        WithTable([&](TFormNazioni& table) {
            QCOMPARE(table.edItalia->text().size(), qsizetype(longRate.size()));
            table.edFreeName->setText(QString(50000, u'x'));
            table.edFreeName->end(false);
            QTest::keyClicks(table.edFreeName, "yz");
            QCOMPARE(table.edFreeName->text().size(), qsizetype(50002));
        });
        // The defaults after the Lira's line, the empty free name left out.
        const std::string others = std::string(kDefaultRates).substr(7);
        QCOMPARE(
            test::ReadFileBytes("nazioni.vlt"),
            longRate + others.substr(0, others.size() - 2) + std::string(50000, 'x') + "yz\r\n");
    }

    // Names and rates are shown letter for letter: no markup, no picture loaded,
    // no "&" taken for a shortcut.
    void textIsShownAsText_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("bold") << "<b>Li</b>";
        QTest::newRow("picture") << "<img src=F>";
        QTest::newRow("ampersand") << "Li & Co";
        QTest::newRow("entity") << "&lt;Li&gt;";
    }
    void textIsShownAsText() {
        QFETCH(QString, name);
        test::CopyFlagFiles();
        StartQuietly();
        WithTable([&](TFormNazioni& table) {
            table.edFreeName->setText(name);
            table.edFree->setText("<i>2</i>");
            QTest::mouseClick(table.Freedom, Qt::LeftButton);
            // The rate is no number: the error box quotes it as text.
            QCOMPARE(messages->errors,
                     std::vector<std::string>{"'<i>2</i>' is not a valid floating point value."});
            table.edFree->setText("2");
            QTest::mouseClick(table.Freedom, Qt::LeftButton);
        });
        for (QLabel* label : {form->Label1, form->Label2, form->Label3, form->stDisplay}) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        QCOMPARE(form->Label1->text(), name);
        QCOMPARE(AccessibleName(form->sbConv), name + " -> Euro");
        QCOMPARE(AccessibleName(form->sbConv1), "Euro -> " + name);
        // An "&" in the name makes no shortcut: the buttons keep their keys.
        QCOMPARE(form->sbConv->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Up));
        QCOMPARE(form->sbConv1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Down));
    }

    // The real message box shows a quoted text as it is.
    void messageBoxShowsPlainText() {
        MessagePresenter* recording = SetMessagePresenter(nullptr);
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            format = box->textFormat();
            shown = box->text();
            box->accept();
        });
        ShowErrorBox("'<b>2</b>' is not a valid floating point value");
        SetMessagePresenter(recording);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, QString("'<b>2</b>' is not a valid floating point value."));
    }

    // A huge name is kept whole in the settings but shown elided, with the
    // direction of each conversion button still readable.
    void hugeNameIsShownElided() {
        test::CopyFlagFiles();
        const std::string name = "Corona" + std::string(5'000'000, 'x') + "Fine";
        test::WriteFileBytes("money.vlt", name + "\r\n 2.00000000000000E+0000\r\n2\r\n\r\n");
        Start();
        QVERIFY(messages->errors.empty());
        QCOMPARE(form->MoneyName, name);
        for (QLabel* label : {form->Label1}) {
            QVERIFY(Text(label).size() < 200);
            QVERIFY(Text(label).starts_with("Corona"));
            QVERIFY(label->text().contains(QChar(0x2026)));
        }
        form->stDisplay->setText("10");
        Click("sbConv1");
        QCOMPARE(form->stDisplay1->text(), QString("20,00"));
        QVERIFY(Text(form->Label2).size() < 200);
        QVERIFY(Text(form->sbConv1).starts_with("Euro -> C"));
        QVERIFY(Text(form->sbConv1).ends_with("Fine"));
        QVERIFY(Text(form->sbConv).ends_with(" -> Euro"));
        QVERIFY(Text(form->sbConv).size() < 200);
        Click("SpeedButton14");  // "Exit" saves the name whole
        QCOMPARE(test::ReadFileBytes("money.vlt"),
                 name + "\r\n 2.00000000000000E+0000\r\n2\r\n\r\n");
    }

    // A long rate, formatted from the settings file or typed in the table, is
    // elided in its middle within the room right of "1 EURO=", not cut at the
    // window's edge.
    void longRateIsElidedWithinTheWindow_data() {
        QTest::addColumn<QString>("typed");  // empty: the settings file's, with 255 decimals
        QTest::newRow("settings file") << QString();
        QTest::newRow("typed in the table") << "1," + QString(60, u'0') + "1";
    }
    void longRateIsElidedWithinTheWindow() {
        QFETCH(QString, typed);
        test::CopyFlagFiles();
        test::WriteFileBytes("money.vlt",
                             "Lira\r\n 1.93627000000000E+0003\r\n255\r\nFlgitaly.ico\r\n");
        StartQuietly();
        QString full = QString::fromStdString(
            FormatAmount(FromReal48(form->Rate), AmountForm::Number, kPrecision, 255));
        if (!typed.isEmpty()) {
            WithTable([&](TFormNazioni& table) {
                table.edFree->setText(typed);
                QTest::mouseClick(table.Freedom, Qt::LeftButton);
            });
            full = typed;
        }
        QVERIFY(messages->errors.empty());
        const QLabel* label = form->Label3;
        QVERIFY2(label->x() + label->width() <= label->parentWidget()->width(),
                 qPrintable(QString::number(label->x() + label->width())));
        QVERIFY(label->text().contains(QChar(0x2026)));
        QVERIFY(label->text().startsWith(full.left(3)));
        QVERIFY(label->text().endsWith(full.right(2)));
    }

    // An entry wider than a display keeps its newest digits in view: the display's
    // right part looks as it does with those digits alone.
    void displaysKeepTheEndInView() {
        Start();
        QLabel* display = form->stDisplay;
        display->setText("98765432109876543210987654321099");
        const QImage whole = display->grab().toImage();
        display->setText("21099");
        const QImage tail = display->grab().toImage();
        const int tailWidth = QFontMetrics(display->font()).horizontalAdvance("099");
        const QRect room = display->contentsRect();
        const QRect right(room.right() - tailWidth, room.top(), tailWidth, room.height());
        QCOMPARE(whole.copy(right), tail.copy(right));
        // And the text is not cut on the right: the last digit is drawn.
        display->setText("98765432109876543210987654321098");
        QVERIFY(display->grab().toImage().copy(right) != tail.copy(right));
    }

    // Under locales that write digits in their own script the spinner shows its
    // digit as the displays show theirs, in ASCII digits; the decimals are its
    // value, so they survive the first activation, conversions and "&Exit" byte
    // for byte, and native digits typed count, in the displays and in the box.
    void nativeDigitLocales_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("two");
        QTest::addColumn<QString>("four");
        QTest::newRow("ar_EG") << "ar_EG" << QString(QChar(0x0662)) << QString(QChar(0x0664));
        QTest::newRow("fa_IR") << "fa_IR" << QString(QChar(0x06F2)) << QString(QChar(0x06F4));
    }
    void nativeDigitLocales() {
        QFETCH(QString, locale);
        QFETCH(QString, two);
        QFETCH(QString, four);
        QLocale::setDefault(QLocale(locale));
        test::CopyFlagFiles();
        test::WriteFileBytes("money.vlt", test::kWorkedExample);
        for (int run = 0; run < 2; ++run) {
            Start();
            QVERIFY(messages->errors.empty());
            QCOMPARE(form->edDecimali->text(), QString("2"));
            QCOMPARE(int(form->Decimals), 2);
            form->stDisplay->setText("1");
            Click("sbConv1");
            QCOMPARE(form->stDisplay1->text(), QString("1.936,27"));
            form->edDecimali->setFocus();
            QTest::keyClick(form->edDecimali, Qt::Key_Up);
            QCOMPARE(form->edDecimali->text(), QString("3"));
            QCOMPARE(int(form->Decimals), 3);
            QTest::keyClick(form->edDecimali, Qt::Key_Down);
            Click("SpeedButton14");
            QCOMPARE(test::ReadFileBytes("money.vlt"), std::string(test::kWorkedExample));
        }
        // Digits typed in the locale's script go to the display as the digits they
        // stand for.
        Start();
        form->stDisplay->clear();
        form->stDisplay->setFocus();
        for (int i = 0; i < 2; ++i) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, two);
            QApplication::sendEvent(form->stDisplay, &key);
        }
        QCOMPARE(Text(form->stDisplay), std::string("22"));
        // And into the decimals box, which shows them in ASCII digits.
        form->edDecimali->setFocus();
        form->edDecimali->selectAll();
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, four);
        QApplication::sendEvent(form->edDecimali, &key);
        QCOMPARE(form->edDecimali->text(), QString("4"));
        QCOMPARE(int(form->Decimals), 4);
    }

    // A flag picture of any size keeps the flag in its 32 x 32 place, so the
    // keypad and "Exit" beside it are never covered.
    void largeFlagKeepsItsPlace_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("256 x 256") << QSize(256, 256);
        QTest::newRow("64 x 16") << QSize(64, 16);
        QTest::newRow("16 x 16") << QSize(16, 16);
    }
    void largeFlagKeepsItsPlace() {
        QFETCH(QSize, size);
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QImageWriter writer("Big.ico", "ico");
        QVERIFY2(writer.write(picture), qPrintable(writer.errorString()));
        test::WriteFileBytes("money.vlt", "Big\r\n 2.00000000000000E+0000\r\n2\r\nBig.ico\r\n");
        Start();
        QVERIFY(messages->errors.empty());
        QCOMPARE(form->bandiera->geometry(), QRect(181, 112, 32, 32));
        const QSize shown = form->bandiera->pixmap().size();
        QVERIFY(shown.width() <= 32 && shown.height() <= 32);
        QVERIFY(!form->bandiera->pixmap().isNull());
        // The controls within the picture's own size still take clicks.
        for (QWidget* control : {static_cast<QWidget*>(form->SpeedButton14),
                                 static_cast<QWidget*>(form->SpeedButton6)}) {
            const QPoint centre = control->mapToGlobal(control->rect().center());
            QCOMPARE(QApplication::widgetAt(centre), control);
        }
        Click("SpeedButton14");
        QVERIFY(!form->isVisible());
    }
};

}  // namespace kovra

QTEST_MAIN(kovra::OutsideInputTest)
#include "outside_input_test.moc"
