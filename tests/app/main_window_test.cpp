// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "app/main.h"
#include "tests/support/form_fixture.h"
#include "tests/support/worked_example.h"

namespace kovra {

using test::kWorkedExample;
using test::Text;

// Drives the real main window through clicks, keys and settings files, and checks what it shows,
// reports and saves. Each case gets its own fixture; files and separators that must be in place at
// startup are prepared before Start(), and fields such as MoneyName, Rate and Decimals are set
// directly after it when a case needs a known state. Messages and errors are read back from two
// separate lists, so a case also pins which kind of report was made. Settings are compared as raw
// bytes of money.vlt, since line ends and number layout are part of the format.
class MainWindowTest : public QObject, test::FormFixture {
    Q_OBJECT

private slots:
    // Runs before each case and each data row. The window is not started here because many cases
    // must first write money.vlt or set the separators.
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // A missing settings file gives a message, not an error, and leaves empty defaults: no
    // currency name, so the button captions keep only their Euro half, a rate of 0, no decimals
    // and no flag.
    void firstStartWithoutFiles() {
        Start();
        QCOMPARE(messages->messages, std::vector<std::string>{"File money.vlt non trovato"});
        QVERIFY(messages->errors.empty());
        QCOMPARE(Text(form->Label1), std::string());
        QCOMPARE(Text(form->Label3), std::string("0"));
        QCOMPARE(Text(form->sbConv), std::string(" -> Euro"));
        QCOMPARE(Text(form->sbConv1), std::string("Euro -> "));
        QCOMPARE(form->windowTitle(), QString("Kovra V2.0 By Tessaro"));
        QCOMPARE(form->Decimals, 0);
        QCOMPARE(form->edDecimali->text(), QString("0"));
        QVERIFY(form->bandiera->pixmap().isNull());
        QCOMPARE(QApplication::focusWidget(), form->stDisplay);
    }

    void layoutAndNames() {
        Start();
        QCOMPARE(form->centralWidget()->size(), QSize(294, 244));
        // Equal minimum and maximum sizes are what keep the user from resizing the window, so the
        // fixed positions below stay valid.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        struct Place {
            const char* name;
            QRect rect;
        };
        // Each rectangle is x, y, width, height relative to the widget's parent, and the names are
        // Qt object names. Renaming a control or moving it into another container fails here even
        // if it looks the same on screen.
        const Place places[] = {
            {"SpeedButton14", {195, 80, 73, 25}}, {"Bevel1", {8, 8, 145, 225}},
            {"SBOne", {32, 56, 25, 25}},          {"SpeedButton21", {56, 152, 25, 25}},
            {"SBUguale", {80, 152, 25, 25}},      {"SBPer", {112, 128, 25, 25}},
            {"Label1", {15, 16, 130, 17}},        {"Label2", {16, 208, 130, 13}},
            {"sbConv", {163, 8, 121, 25}},        {"sbConv1", {163, 40, 121, 25}},
            {"stDisplay", {15, 32, 130, 17}},     {"stDisplay1", {15, 184, 130, 17}},
            {"bandiera", {181, 112, 32, 32}},     {"imEuro", {235, 118, 33, 20}},
        };
        for (const Place& place : places) {
            auto* widget = form->findChild<QWidget*>(place.name);
            // Must come before the geometry check: a missing control ends the case with its name
            // instead of dereferencing null.
            QVERIFY2(widget != nullptr, place.name);
            QCOMPARE(widget->geometry(), place.rect);
        }
        for (const char* name : {"Main1", "Info1", "pop"}) {
            QVERIFY2(form->findChild<QMenu*>(name) != nullptr, name);
        }
        for (const char* name :
             {"Nazioni1", "SysTray1", "Exit1", "Info2", "Author1", "Visualizza1", "Chiudi1"}) {
            QVERIFY2(form->findChild<QAction*>(name) != nullptr, name);
        }
        QCOMPARE(form->findChild<QAction*>("Nazioni1")->text(), QString("&Nazioni"));
        // Speed buttons never take the focus.
        QCOMPARE(form->SBOne->focusPolicy(), Qt::NoFocus);
    }

    // The file asks for 9 decimals while the spinner stops at 5, so the two disagree on purpose:
    // the label is formatted from the 9, then box and Decimals both end at 5.
    void settingsFillTheWindowAtFirstActivation() {
        test::WriteFileBytes("money.vlt", "Lira\r\n 1.93626999999955E+0003\r\n9\r\n\r\n");
        Start();
        QVERIFY(messages->messages.empty());
        QVERIFY(messages->errors.empty());
        QCOMPARE(Text(form->Label1), std::string("Lira"));
        // The rate label uses the decimals as loaded, "1.936,270000000", elided
        // in its middle to fit the window; the spinner then limits them.
        const QString rate = form->Label3->text();
        // U+2026 is the ellipsis. Checking both ends and the ellipsis, not the whole text, keeps
        // the case independent of how many characters the font lets through.
        QVERIFY2(rate.startsWith("1.93") && rate.contains(QChar(0x2026)) && rate.endsWith("000"),
                 qPrintable(rate));
        QVERIFY(form->Label3->x() + form->Label3->width() <= form->centralWidget()->width());
        QCOMPARE(form->edDecimali->text(), QString("5"));
        QCOMPARE(form->Decimals, 5);
        QCOMPARE(Text(form->sbConv), std::string("Lira -> Euro"));
        QCOMPARE(Text(form->sbConv1), std::string("Euro -> Lira"));
    }

    // The settings name a flag picture that this case does not provide. The failed load must not
    // cut activation short: caption, focus and the formatted rate are still expected afterwards.
    void missingFlagIsReportedAndActivationCompletes() {
        test::WriteFileBytes("money.vlt", kWorkedExample);
        Start();
        QCOMPARE(messages->errors, std::vector<std::string>{"Cannot open file Flgitaly.ico."});
        QCOMPARE(form->windowTitle(), QString("Kovra V2.0 By Tessaro"));
        QCOMPARE(QApplication::focusWidget(), form->stDisplay);
        QCOMPARE(Text(form->Label3), std::string("1.936,27"));
    }

    // The rate line must use a point, as in " 1.93627000000000E+0003"; here "1936,27" is refused.
    // The name on the line before it has already been taken and stays, so a failed load is not
    // rolled back.
    void badSettingsFileIsReportedAndTheWindowStillWorks() {
        test::WriteFileBytes("money.vlt", "Lira\r\n1936,27\r\n2\r\nf.ico\r\n");
        Start();
        QCOMPARE(messages->errors, std::vector<std::string>{"Invalid numeric input."});
        QCOMPARE(form->MoneyName, std::string("Lira"));
        QCOMPARE(form->windowTitle(), QString("Kovra V2.0 By Tessaro"));
    }

    // The changed name serves as a probe: had the second show filled the window again, Label1
    // would read "Changed" instead of staying empty.
    void activationRunsOnce() {
        Start();
        form->MoneyName = "Changed";
        form->hide();
        form->show();
        QCoreApplication::processEvents();
        QCOMPARE(Text(form->Label1), std::string());
    }

    void spinnerAndTypedDecimals() {
        Start();
        // Four pixels in from the right edge and four from the top hits the spinner's up arrow, so
        // the value goes from 0 to 1.
        QTest::mouseClick(form->UpDown1, Qt::LeftButton, {}, QPoint(form->UpDown1->width() - 4, 4));
        QCOMPARE(form->Decimals, 1);
        form->edDecimali->setFocus();
        form->edDecimali->selectAll();
        QTest::keyClicks(form->edDecimali, "4");
        QCOMPARE(form->Decimals, 4);
        // Typed digits stay in the decimals box.
        QCOMPARE(Text(form->stDisplay), std::string());
        // A 9 after the 4 would make 49, beyond the limit of 5, so the key is refused and the box
        // keeps "4".
        QTest::keyClicks(form->edDecimali, "9");
        QCOMPARE(form->edDecimali->text(), QString("4"));
        QTest::keyClick(form->edDecimali, Qt::Key_Up);
        QCOMPARE(form->Decimals, 5);
        // Already at the upper limit, so another step up changes nothing.
        QTest::keyClick(form->edDecimali, Qt::Key_Up);
        QCOMPARE(form->Decimals, 5);
    }

    void keypadButtons() {
        Start();
        Press("SBOne SpeedButton9 SBMeno SpeedButton1 SBUguale");
        QCOMPARE(Text(form->stDisplay), std::string("7"));
        Press("SpeedButton11");
        QCOMPARE(Text(form->stDisplay), std::string());
        // Division by zero is reported as a message and empties the display. It must not reach the
        // error list, which the last check of this case expects to hold a single entry.
        Press("SpeedButton8 SBDiv SpeedButton9 SBUguale");
        QCOMPARE(messages->messages.back(), std::string("No Poss."));
        QCOMPARE(Text(form->stDisplay), std::string());
        // The first plus takes the 1 and leaves the display empty; the second then tries to read
        // that empty text as a number, hence the quoted '' in the error.
        Press("SBOne SBPiu SBPiu");
        QCOMPARE(messages->errors,
                 std::vector<std::string>{"'' is not a valid floating point value."});
    }

    void keyboardGoesThroughTheForm() {
        Start();
        // Point and comma are both accepted as the decimal key and shown as the current separator:
        // 12,5 + 2,25 = 14,75.
        QTest::keyClicks(form->stDisplay, "12.5+2,25");
        QTest::keyClick(form->stDisplay, Qt::Key_Return);
        QCOMPARE(Text(form->stDisplay), std::string("14,75"));
        // Goes on from the result still on display, 14,75 * 2 = 29,5, this time with the keypad's
        // Enter, which Qt reports as a different key from Return.
        QTest::keyClicks(form->stDisplay, "*2");
        QTest::keyClick(form->stDisplay, Qt::Key_Enter);
        QCOMPARE(Text(form->stDisplay), std::string("29,5"));
    }

    // A key appends to whatever the display shows: typed before, a result, a
    // text set there by another part of the program, a flood of 20,000 digits.
    void keysAppendToWhatTheDisplayShows_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("plusTwo");  // after "+2" and Enter
        // Leading zeros keep the value small, so the sums stay easy to check: the flood is worth
        // 7, and 7 + 2 = 9. With a 1 appended it is worth 71, giving 73.
        const QString flood = QString("0").repeated(19'999) + "7";
        QTest::newRow("cleared from elsewhere") << ""
                                                << "12"
                                                << "12"
                                                << "14";
        QTest::newRow("typed before") << ""
                                      << "12.5"
                                      << "12,5"
                                      << "14,5";
        // "\r" acts as Enter, so 2+3 shows 5, and the 7 typed next is appended to that result
        // instead of starting a new number: 57, then 59.
        QTest::newRow("a result") << ""
                                  << "2+3\r7"
                                  << "57"
                                  << "59";
        QTest::newRow("set from elsewhere") << "5"
                                            << "7"
                                            << "57"
                                            << "59";
        QTest::newRow("typed flood") << "" << flood << flood << "9";
        QTest::newRow("after a long entry") << flood << "1" << flood + "1"
                                            << "73";
    }
    void keysAppendToWhatTheDisplayShows() {
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, display);
        QFETCH(QString, plusTwo);
        Start();
        // These digits are replaced by the next line. If the window kept its own copy of what was
        // typed, they would come back, as "9812" instead of "12" in the first row.
        QTest::keyClicks(form->stDisplay, "98");
        form->stDisplay->setText(shown);
        QTest::keyClicks(form->stDisplay, typed);
        QCOMPARE(form->stDisplay->text(), display);
        // The program still answers, and "=" works on what was typed.
        QTest::keyClicks(form->stDisplay, "+2\r");
        QCOMPARE(form->stDisplay->text(), plusTwo);
        QVERIFY(messages->errors.empty());
    }

    // Only the end of a display's text can be seen; a long text shows the same
    // end as its last few characters do.
    void longDisplayShowsItsEnd() {
        Start();
        const QString end = "1234567890123456789012345";  // wider than the display
        form->stDisplay->setText(QString("9").repeated(20'000) + end);
        const QImage longText = form->stDisplay->grab().toImage();
        form->stDisplay->setText(end);
        QCOMPARE(form->stDisplay->grab().toImage(), longText);
        // A counter-check: two characters must look different, otherwise a display that drew
        // nothing would pass the comparison above.
        form->stDisplay->setText(end.right(2));
        QVERIFY(form->stDisplay->grab().toImage() != longText);
    }

    void decimalKeyFollowsTheLocale() {
        // Swaps the separators before the window exists; ApplySeparators() below then puts the
        // point on the decimal key.
        SetCurrentSeparators(Separators{".", ","});
        Start();
        form->ApplySeparators();
        QCOMPARE(Text(form->SpeedButton10), std::string("."));
        Press("SBOne SpeedButton10 SpeedButton5 SBPiu SBOne SBUguale");
        QCOMPARE(Text(form->stDisplay), std::string("2.5"));
        // The typed comma becomes a point, and a second separator is not refused: keys only
        // append, and the text is judged as a number when it is used.
        QTest::keyClicks(form->stDisplay, ",5");
        QCOMPARE(Text(form->stDisplay), std::string("2.5.5"));
    }

    void conversions_data() {
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("thousands");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("result");
        // Each row is run under both separator pairs. sbConv divides by the rate 1936,27 and
        // sbConv1 multiplies: 1000000 / 1936,27 = 516,457..., shown as 516,46 with two decimals.
        // Two rows pin less obvious output: 0,5 gives 968,13 although the exact product is
        // 968,135, and 1000000000 switches to exponent form even with 0 decimals.
        const struct {
            const char* amount;
            const char* button;
            int decimals;
            const char* comma;  // result with "," decimal and "." thousands
            const char* point;  // result with "." decimal and "," thousands
        } rows[] = {
            {"1936,27", "sbConv", 2, "1,00", "1.00"},
            {"1000000", "sbConv", 2, "516,46", "516.46"},
            {"1000000", "sbConv", 0, "516", "516"},
            {"1", "sbConv", 5, "0,00052", "0.00052"},
            {"1", "sbConv", 2, "0,00", "0.00"},
            {"100", "sbConv1", 0, "193.627", "193,627"},
            {"100", "sbConv1", 2, "193.627,00", "193,627.00"},
            {"1", "sbConv1", 2, "1.936,27", "1,936.27"},
            {"0,5", "sbConv1", 2, "968,13", "968.13"},
            {"1000000000", "sbConv1", 0, "1,93627E12", "1.93627E12"},
        };
        for (const auto& row : rows) {
            QString amount = row.amount;
            QTest::addRow("%s %s %d ,", row.amount, row.button, row.decimals)
                << ","
                << "." << amount << row.button << row.decimals << row.comma;
            // The replace changes amount in place. That is harmless because the comma row above
            // has already stored its own copy; swapping the two blocks would feed the point form
            // to both.
            QTest::addRow("%s %s %d .", row.amount, row.button, row.decimals)
                << "."
                << "," << amount.replace(',', '.') << row.button << row.decimals << row.point;
        }
    }

    void conversions() {
        QFETCH(QString, decimal);
        QFETCH(QString, thousands);
        QFETCH(QString, amount);
        QFETCH(QString, button);
        QFETCH(int, decimals);
        QFETCH(QString, result);
        const Separators separators{decimal.toStdString(), thousands.toStdString()};
        SetCurrentSeparators(separators);
        Start();
        form->MoneyName = "Lira";
        // The rate is parsed with the separators set above, so its text has to match them. It then
        // passes through Real48, the type the window stores, so the results include that type's
        // precision.
        form->Rate = ToReal48(ParseAmount(decimal == "," ? "1936,27" : "1936.27"));
        form->Decimals = static_cast<std::uint8_t>(decimals);
        form->stDisplay->setText(amount);
        Click(button.toUtf8().constData());
        QVERIFY(messages->errors.empty());
        QCOMPARE(form->stDisplay1->text(), result);
    }

    void conversionDirectionIndicators() {
        Start();
        form->MoneyName = "Lira";
        form->Rate = ToReal48(2);
        form->stDisplay->setText("10");
        Click("sbConv1");
        QCOMPARE(Text(form->Label1), std::string("Euro"));
        QCOMPARE(Text(form->Label2), std::string("Lira"));
        QCOMPARE(Text(form->sbConv1), std::string("Euro -> Lira"));
        // Flag and euro picture trade places. Their y values differ because their heights do: 112
        // + 32/2 and 118 + 20/2 both put the centre at 128.
        QCOMPARE(form->bandiera->pos(), QPoint(235, 112));
        QCOMPARE(form->imEuro->pos(), QPoint(181, 118));
        QCOMPARE(form->stDisplay1->text(), QString("20"));
        Click("sbConv");
        QCOMPARE(Text(form->Label1), std::string("Lira"));
        QCOMPARE(Text(form->Label2), std::string("Euro"));
        QCOMPARE(form->bandiera->pos(), QPoint(181, 112));
        QCOMPARE(form->imEuro->pos(), QPoint(235, 118));
        QCOMPARE(form->stDisplay1->text(), QString("5"));
        // An empty display converts nothing, the indicators turn all the same.
        form->stDisplay->clear();
        Click("sbConv1");
        QCOMPARE(form->stDisplay1->text(), QString("5"));
        QCOMPARE(Text(form->Label1), std::string("Euro"));
    }

    // The direction must come from the button, not from comparing names: 100 / 4 = 25, whereas
    // multiplying would show 400.
    void currencyNamedEuroStillDividesTowardsEuro() {
        Start();
        form->MoneyName = "Euro";
        form->Rate = ToReal48(4);
        form->stDisplay->setText("100");
        Click("sbConv");
        QCOMPARE(form->stDisplay1->text(), QString("25"));
    }

    void conversionErrorsKeepTheResult() {
        Start();
        form->MoneyName = "X";
        form->stDisplay1->setText("kept");
        form->stDisplay->setText("5");
        // With no settings file the rate is 0, so 5 / 0 is a division by zero, while 0 / 0 below
        // is reported as an invalid operation. The third entry already fails while being read as a
        // number.
        Click("sbConv");  // rate 0
        form->stDisplay->setText("0");
        Click("sbConv");
        form->stDisplay->setText("1,2,3");
        Click("sbConv1");
        QCOMPARE(messages->errors,
                 (std::vector<std::string>{"Floating point division by zero.",
                                           "Invalid floating point operation.",
                                           "'1,2,3' is not a valid floating point value."}));
        QCOMPARE(form->stDisplay1->text(), QString("kept"));
    }

    void exitSavesTheSettings() {
        Start();
        form->MoneyName = "Lira";
        form->Rate = ToReal48(ParseAmount("1936,27"));
        // Goes through the spinner, not the Decimals field, so the saved "2" also proves that the
        // control's value reaches the settings.
        form->UpDown1->setValue(2);
        form->FlagFile = "Flgitaly.ico";
        form->Exit1->trigger();
        QCOMPARE(test::ReadFileBytes("money.vlt"), std::string(kWorkedExample));
        QVERIFY(!form->isVisible());
    }

    // Only the Exit command saves. The changed decimals give the file something to differ by if
    // closing wrote it too.
    void closingByTheTitleBarDoesNotSave() {
        test::WriteFileBytes("money.vlt", kWorkedExample);
        Start();
        form->UpDown1->setValue(4);
        form->close();
        QCOMPARE(test::ReadFileBytes("money.vlt"), std::string(kWorkedExample));
    }

    // "&Exit" from a run that changed nothing of the selection leaves a
    // settings file that another program wrote meanwhile as it is; a change of
    // the decimals writes the whole selection, and without another writer the
    // four lines replace the file as always.
    void exitKeepsAnotherProgramsNewerSettingsFile_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("meanwhile");  // what another program writes, if anything
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("end");
        const QString example = kWorkedExample;
        const QString other = "Yen\r\n 1.30960000000000E+0002\r\n0\r\nFlgjapan.ico\r\n";
        QTest::newRow("no change") << example << other << 2 << other;
        QTest::newRow("decimals changed")
            << example << other << 4 << QString::fromStdString(test::WorkedExampleWithDecimals(4));
        // The extra fifth line shows that the file is replaced, not patched: with no other writer,
        // Exit leaves just the four lines.
        QTest::newRow("no other writer") << example + "fifth\r\n" << QString() << 2 << example;
    }
    void exitKeepsAnotherProgramsNewerSettingsFile() {
        QFETCH(QString, start);
        QFETCH(QString, meanwhile);
        QFETCH(int, decimals);
        QFETCH(QString, end);
        test::WriteFileBytes("money.vlt", start.toStdString());
        Start();
        if (!meanwhile.isEmpty())
            test::WriteFileBytes("money.vlt", meanwhile.toStdString());
        // In the rows with 2 this equals the loaded value and counts as no change; only the row
        // with 4 makes Exit overwrite the other program's file.
        form->UpDown1->setValue(decimals);
        form->Exit1->trigger();
        QCOMPARE(test::ReadFileBytes("money.vlt"), end.toStdString());
        QVERIFY(!form->isVisible());
    }

    void readOnlySettingsFileIsKept() {
        test::WriteFileBytes("money.vlt", kWorkedExample);
        chmod("money.vlt", 0444);
        Start();
        // Drops the reports from startup, so the check below sees only what Exit itself says.
        messages->Clear();
        // Exit needs a changed selection here, as an unchanged one may leave the file alone
        // without trying to write. The failed save reuses the "non trovato" message and still
        // closes the window.
        form->MoneyName = "Other";
        form->Exit1->trigger();
        QCOMPARE(messages->messages, std::vector<std::string>{"File money.vlt non trovato"});
        QCOMPARE(test::ReadFileBytes("money.vlt"), std::string(kWorkedExample));
        QVERIFY(!form->isVisible());
    }
};

}  // namespace kovra

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(kovra::MainWindowTest)
#include "main_window_test.moc"
