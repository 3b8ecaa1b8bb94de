// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers and keyboard-only users get from the three windows, and
// copying a result: names of pictures, rate boxes, row buttons and the spinner,
// a selection made with the keyboard alone, and Ctrl+C or "Copia" putting a
// display's text on the clipboard exactly as shown.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <utility>
#include <vector>

#include "app/main.h"
#include "autore/autore.h"
#include "nazioni/nazioni.h"
#include "platform/accessibility.h"
#include "tests/support/form_fixture.h"

namespace kovra {

namespace {

using test::AccessibleName;
using test::Text;

QString Value(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible->textInterface() != nullptr
               ? accessible->textInterface()->text(0, accessible->textInterface()->characterCount())
               : QString();
}

// Assistive technology that listens for as long as it lives, and records the
// text events of the displays and the messages announced.
class ListeningReader : public AssistiveTechnology {
public:
    struct TextEvent {
        QObject* display;
        QAccessible::Event type;
    };

    ListeningReader() : previous_(SetAssistiveTechnology(this)) {}
    ~ListeningReader() override { SetAssistiveTechnology(previous_); }

    bool Listening() override { return true; }
    void Notify(QAccessibleEvent& event) override {
        textEvents.push_back({event.object(), event.type()});
    }
    void Announce(QWidget*, const QString& message) override { announced.push_back(message); }

    void Forget() {
        textEvents.clear();
        announced.clear();
    }

    std::vector<TextEvent> textEvents;
    std::vector<QString> announced;

private:
    AssistiveTechnology* previous_;
};

}  // namespace

class DesktopCitizenTest : public QObject, test::FormFixture {
    Q_OBJECT

private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void mainWindowNamesItsPicturesAndSpinner() {
        StartWithTheLira();
        QCOMPARE(AccessibleName(form->bandiera), QString("Lira"));
        QCOMPARE(AccessibleName(form->imEuro), QString("Euro"));
        QCOMPARE(AccessibleName(form->UpDown1), QString("Decimali"));
        QCOMPARE(AccessibleName(form->edDecimali), QString("Decimali"));
        // Visible texts stay the names.
        QCOMPARE(AccessibleName(form->Label1), QString("Lira"));
        QCOMPARE(AccessibleName(form->sbConv1), QString("Euro -> Lira"));
        QCOMPARE(AccessibleName(form->SBOne), QString("1"));
        // The flag follows the selection.
        WithTable([](TFormNazioni& table) { QTest::mouseClick(table.Yen, Qt::LeftButton); });
        QCOMPARE(AccessibleName(form->bandiera), QString("Yen"));
    }

    // The displays are named after their role, empty or not, and read as
    // read-only text fields: what they show is their text, read when asked for.
    void displaysReadAsText() {
        StartWithTheLira();
        for (const char* shown : {"", "100", "1.936,27"}) {
            form->stDisplay->setText(shown);
            form->stDisplay1->setText(QString(shown) + "5");
            for (const auto& [display, name] : {std::pair{form->stDisplay, "Importo"},
                                                std::pair{form->stDisplay1, "Risultato"}}) {
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(display);
                QCOMPARE(accessible->text(QAccessible::Name), QString(name));
                QCOMPARE(Value(display), display->text());
                QCOMPARE(accessible->text(QAccessible::Value), display->text());
                QCOMPARE(accessible->text(QAccessible::Description), QString());
                QCOMPARE(accessible->role(), QAccessible::EditableText);
                QVERIFY(accessible->state().readOnly);
                QVERIFY(accessible->state().focusable);
                QVERIFY(!accessible->state().editable);
            }
        }
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(form->stDisplay1)->textInterface();
        QCOMPARE(text->characterCount(), 9);
        QCOMPARE(text->text(2, 5), QString("936"));
        QCOMPARE(text->text(6, 99), QString("275"));
        int start = -1;
        int end = -1;
        QCOMPARE(text->textAtOffset(3, QAccessible::LineBoundary, &start, &end),
                 QString("1.936,275"));
        QCOMPARE(std::pair(start, end), std::pair(0, 9));
        // The attributes cover the whole text, and the end of the text (where
        // a reader's caret rests) has its last word but no character.
        text->attributes(4, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(0, 9));
        for (int atEnd : {9, -1}) {
            QCOMPARE(text->textAtOffset(atEnd, QAccessible::WordBoundary, &start, &end),
                     QString("1.936,275"));
            QCOMPARE(text->textAtOffset(atEnd, QAccessible::SentenceBoundary, &start, &end),
                     QString("1.936,275"));
            QCOMPARE(text->textAtOffset(atEnd, QAccessible::CharBoundary, &start, &end), QString());
            QCOMPARE(std::pair(start, end), std::pair(9, 9));
        }
        form->stDisplay1->setText("");
        QCOMPARE(text->textAtOffset(0, QAccessible::WordBoundary, &start, &end), QString());
    }

    // "=", an operator, "C", a conversion and a currency choice are said
    // wherever the focus is; a digit sends only its text event.
    void newValuesAreSaid() {
        StartWithTheLira();
        ListeningReader heard;
        const auto press = [&](const std::function<void()>& act, const char* said) {
            heard.Forget();
            act();
            QCOMPARE(heard.announced, std::vector<QString>{said});
        };
        form->stDisplay->setFocus();
        QTest::keyClicks(form->stDisplay, "12");
        QCOMPARE(heard.textEvents.size(), 2u);
        QCOMPARE(heard.textEvents[1].display, form->stDisplay);
        QCOMPARE(heard.textEvents[1].type, QAccessible::TextInserted);
        QVERIFY(heard.announced.empty());
        press([&] { QTest::keyClicks(form->stDisplay, "*"); }, "Importo vuoto");
        QTest::keyClicks(form->stDisplay, "3");
        press([&] { QTest::keyClick(form->stDisplay, Qt::Key_Return); }, "Importo 36");
        QCOMPARE(heard.textEvents.back().display, form->stDisplay);
        QCOMPARE(heard.textEvents.back().type, QAccessible::TextUpdated);
        QCOMPARE(Value(form->stDisplay), QString("36"));
        press([&] { Click("sbConv1"); }, "Risultato 69.705,72");
        QCOMPARE(heard.textEvents.back().display, form->stDisplay1);
        QCOMPARE(Value(form->stDisplay1), QString("69.705,72"));
        press([&] { Click("SpeedButton11"); }, "Importo vuoto, Risultato vuoto");
        // Without an amount the lower display keeps its text, and says so.
        press([&] { Click("sbConv"); }, "Risultato vuoto");
        press(
            [&] {
                WithTable(
                    [](TFormNazioni& table) { QTest::mouseClick(table.Yen, Qt::LeftButton); });
            },
            "Yen, 1 EURO= 130,960");
    }

    // A label or a button that shows its caption elided gives screen readers the
    // whole caption.
    void elidedCaptionsAreNamedWhole() {
        test::WriteFileBytes("money.vlt", "Lira\r\n 1.93626999999955E+0003\r\n9\r\n\r\n");
        Start();
        QVERIFY(form->Label3->text().contains(QChar(0x2026)));
        QCOMPARE(AccessibleName(form->Label3), QString("1.936,270000000"));
        const QString name = "Corona della Repubblica Ceca e Slovacca";
        WithTable([&](TFormNazioni& table) {
            table.edFreeName->setText(name);
            table.edFree->setText("25,5");
            QTest::mouseClick(table.Freedom, Qt::LeftButton);
        });
        QVERIFY(form->sbConv->text().contains(QChar(0x2026)));
        QCOMPARE(AccessibleName(form->sbConv), name + " -> Euro");
        QCOMPARE(AccessibleName(form->sbConv1), "Euro -> " + name);
        QCOMPARE(AccessibleName(form->bandiera), name);
        QCOMPARE(AccessibleName(form->Label3), QString("25,5"));
    }

    // Ctrl+Up and Ctrl+Down convert as the upper and the lower conversion
    // button do, from wherever the focus is in the window; they type nothing,
    // and what is typed afterwards goes where it went before. Screen readers
    // find them as the buttons' key bindings.
    void conversionKeys() {
        StartWithTheLira();
        QTest::keyClicks(form->stDisplay, "100");
        for (QWidget* focus :
             {static_cast<QWidget*>(form->stDisplay), static_cast<QWidget*>(form->stDisplay1),
              static_cast<QWidget*>(form->edDecimali)}) {
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_Down, Qt::ControlModifier);
            QTRY_COMPARE(Text(form->stDisplay1), std::string("193.627,00"));
            QCOMPARE(Text(form->Label1), std::string("Euro"));
            QTest::keyClick(focus, Qt::Key_Up, Qt::ControlModifier);
            QTRY_COMPARE(Text(form->stDisplay1), std::string("0,05"));
            QCOMPARE(Text(form->Label1), std::string("Lira"));
        }
        QCOMPARE(Text(form->stDisplay), std::string("100"));
        QCOMPARE(form->edDecimali->text(), QString("2"));
        QCOMPARE(form->Decimals, 2);
        form->stDisplay->setFocus();
        QTest::keyClicks(form->stDisplay, "5+");
        QCOMPARE(Text(form->stDisplay), std::string());
        for (const auto& [button, keys] :
             {std::pair{form->sbConv, "Ctrl+Up"}, std::pair{form->sbConv1, "Ctrl+Down"}}) {
            QAccessibleActionInterface* actions =
                QAccessible::queryAccessibleInterface(button)->actionInterface();
            QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                     QStringList{keys});
        }
    }

    void tableNamesEveryRow() {
        StartQuietly();
        WithTable([](TFormNazioni& table) {
            const struct {
                QLabel* picture;
                QLineEdit* edit;
                QToolButton* button;
                const char* name;
            } rows[] = {
                {table.Image2, table.edItalia, table.Lira, "Lira"},
                {table.Image1, table.edUsa, table.Dollaro, "Dollaro"},
                {table.Image8, table.edGiappone, table.Yen, "Yen"},
                {table.Image10, table.edSvizzera, table.FrancoS, "FrancoS"},
                {table.Image11, table.edFree, table.Freedom, "Freedom"},
            };
            for (const auto& row : rows) {
                QCOMPARE(AccessibleName(row.picture), QString(row.name));
                QCOMPARE(AccessibleName(row.edit), QString(row.name));
                QCOMPARE(AccessibleName(row.button), QString(row.name));
                // A rate box keeps its text as its value, not as its name.
                QCOMPARE(Value(row.edit), row.edit->text());
            }
            QVERIFY(!AccessibleName(table.edFreeName).isEmpty());
            // The free row follows the name typed for it.
            table.edFreeName->setText("Corona");
            for (QWidget* control :
                 {static_cast<QWidget*>(table.Image11), static_cast<QWidget*>(table.edFree),
                  static_cast<QWidget*>(table.Freedom)}) {
                QCOMPARE(AccessibleName(control), QString("Corona"));
            }
        });
    }

    void aboutBoxNamesItsPicture() {
        TAboutBox box;
        QCOMPARE(AccessibleName(box.ProgramIcon), QString("Kovra"));
    }

    // Enter in a rate box selects its row as a click on the row's button does; the
    // table stays open.
    void enterSelectsTheRow_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("settings");
        QTest::newRow("Yen") << "edGiappone"
                             << "Yen"
                             << "Yen\r\n 1.30959999999963E+0002\r\n0\r\nFlgjapan.ico\r\n";
        QTest::newRow("free rate") << "edFree"
                                   << "Corona"
                                   << "Corona\r\n 7.50000000000000E+0000\r\n0\r\nFree.ico\r\n";
        QTest::newRow("free name") << "edFreeName"
                                   << "Corona"
                                   << "Corona\r\n 7.50000000000000E+0000\r\n0\r\nFree.ico\r\n";
    }
    void enterSelectsTheRow() {
        QFETCH(QString, box);
        QFETCH(QString, name);
        QFETCH(QString, settings);
        test::CopyFlagFiles();
        StartQuietly();
        WithTable([&](TFormNazioni& table) {
            table.edFreeName->setText("Corona");
            table.edFree->setText("7,5");
            auto* edit = table.findChild<QLineEdit*>(box);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Return);
            QVERIFY(table.isVisible());
            QCOMPARE(QApplication::focusWidget(), box == "edFreeName" ? table.edFree : edit);
        });
        QVERIFY(messages->errors.empty());
        QCOMPARE(QString::fromStdString(form->MoneyName), name);
        QCOMPARE(QString::fromStdString(test::ReadFileBytes("money.vlt")), settings);
    }

    // Ctrl+C copies the lower display, or the upper one while the lower one is
    // empty, from wherever the focus is in the main window; it types nothing.
    void ctrlCCopiesTheResult() {
        StartWithTheLira();
        form->stDisplay->setText("100");
        QTest::keyClick(form->stDisplay, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("100"));
        Click("sbConv1");
        for (QWidget* focus :
             {static_cast<QWidget*>(form->stDisplay), static_cast<QWidget*>(form->stDisplay1),
              static_cast<QWidget*>(form->edDecimali)}) {
            QGuiApplication::clipboard()->clear();
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QGuiApplication::clipboard()->text(), QString("193.627,00"));
        }
        QCOMPARE(Text(form->stDisplay), std::string("100"));
        QCOMPARE(form->edDecimali->text(), QString("2"));
        // With a selection in the decimals box, Ctrl+C copies that selection.
        form->edDecimali->selectAll();
        QTest::keyClick(form->edDecimali, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("2"));
    }

    void copiaCopiesItsDisplay() {
        StartWithTheLira();
        form->stDisplay->setText("100");
        Click("sbConv1");
        for (QLabel* display : {form->stDisplay, form->stDisplay1}) {
            QCOMPARE(display->contextMenuPolicy(), Qt::ActionsContextMenu);
            QCOMPARE(display->actions().size(), 1);
            QAction* copia = display->actions().front();
            QCOMPARE(copia->text(), QString("Copia"));
            QGuiApplication::clipboard()->clear();
            copia->trigger();
            QCOMPARE(QGuiApplication::clipboard()->text(), display->text());
        }
    }
};

}  // namespace kovra

QTEST_MAIN(kovra::DesktopCitizenTest)
#include "desktop_citizen_test.moc"
