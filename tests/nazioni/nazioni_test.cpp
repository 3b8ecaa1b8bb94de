// SPDX-License-Identifier: GPL-3.0-or-later
#include "nazioni/nazioni.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/main.h"
#include "app/settings.h"
#include "platform/contrast.h"
#include "platform/textfile.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/form_fixture.h"
#include "tests/support/injected_file_calls.h"
#include "tests/support/recording_messages.h"
#include "tests/support/rendered_pictures.h"
#include "tests/support/work_dir.h"

namespace kovra {

namespace {

using test::CopyFlagFiles;
using test::Text;

const char kDefaultRates[] =
    "1936,27\r\n1,170\r\n6,559\r\n1,95583\r\n166,386\r\n2,203\r\n0,71\r\n130,960\r\n"
    "40,339\r\n1,61\r\n0\r\n\r\n";
const char kNotFound[] = "File nazioni.vlt non trovato";

// The settings file as a selection of name, rate, flag file and decimals writes it.
std::string SettingsBytes(const std::string& name, Extended rate, std::uint8_t decimals,
                          const std::string& flag) {
    return name + "\r\n" + RateLine(ToReal48(rate)) + "\r\n" + std::to_string(decimals) + "\r\n" +
           flag + "\r\n";
}

// A rate as the data files write it ("." for the point), for expected values.
Extended Value(const QString& text) {
    return ParseFileReal(text.toStdString());
}

}  // namespace

class NazioniTest : public QObject, test::FormFixture {
    Q_OBJECT

    // Opens the table and returns its twelve texts, closing it again.
    RateTexts ShownTexts() {
        RateTexts texts;
        WithTable([&](TFormNazioni& table) { texts = table.Texts(); });
        return texts;
    }

    void Select(TFormNazioni& table, const char* button) {
        auto* found = table.findChild<QToolButton*>(button);
        QVERIFY2(found != nullptr, button);
        QTest::mouseClick(found, Qt::LeftButton);
    }

private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // --- The dialog ----------------------------------------------------------

    void layoutAndComponents() {
        StartQuietly();
        WithTable([](TFormNazioni& table) {
            QCOMPARE(table.objectName(), QString("FormNazioni"));
            QCOMPARE(table.windowTitle(), QString("Nazioni"));
            QCOMPARE(table.size(), QSize(206, 375));
            QCOMPARE(table.minimumSize(), table.maximumSize());
            QVERIFY(table.isModal());
            const Qt::WindowFlags flags = table.windowFlags();
            QVERIFY(flags & Qt::WindowCloseButtonHint);
            QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            QCOMPARE(table.font().family(), QString("Liberation Sans"));
            QCOMPARE(table.font().pixelSize(), 11);
            QCOMPARE(table.findChildren<QToolButton*>().size(), 11);
            QCOMPARE(table.findChildren<QLineEdit*>().size(), 12);

            // Button, rate box and picture of each row, top to bottom.
            struct Row {
                const char* button;
                const char* edit;
                const char* image;
                int top;
            };
            const Row rows[] = {
                {"Lira", "edItalia", "Image2", 1},      {"Dollaro", "edUsa", "Image1", 32},
                {"FrancoF", "edFrancia", "Image3", 64}, {"Marco", "edGerm", "Image4", 96},
                {"Peseta", "edSpagna", "Image5", 128},  {"FiorinoO", "edOlanda", "Image6", 160},
                {"Sterlina", "edIngh", "Image7", 192},  {"Yen", "edGiappone", "Image8", 224},
                {"FrancoB", "edBelgio", "Image9", 256}, {"FrancoS", "edSvizzera", "Image10", 288},
                {"Freedom", "edFree", "Image11", 320},
            };
            for (const Row& row : rows) {
                auto* button = table.findChild<QToolButton*>(row.button);
                auto* edit = table.findChild<QLineEdit*>(row.edit);
                auto* image = table.findChild<QLabel*>(row.image);
                QVERIFY2(button && edit && image, row.button);
                QCOMPARE(image->geometry(), QRect(8, row.top, 32, 32));
                QVERIFY2(!image->pixmap().isNull(), row.image);
                QCOMPARE(edit->geometry(), QRect(56, row.top + 6, 57, 21));
                QCOMPARE(button->geometry(), QRect(136, row.top + 4, 25, 25));
                QCOMPARE(button->focusPolicy(), Qt::NoFocus);
                QVERIFY(button->text().isEmpty());

                // One glyph for all: its bottom-left colour is see-through, and
                // the disabled look is the strip's second image.
                const QIcon icon = button->icon();
                const QImage normal = icon.pixmap(16, 16, QIcon::Normal).toImage();
                const QImage disabled = icon.pixmap(16, 16, QIcon::Disabled).toImage();
                QCOMPARE(normal.size(), QSize(16, 16));
                QCOMPARE(qAlpha(normal.pixel(0, 15)), 0);
                QVERIFY(normal != disabled);
            }
            QCOMPARE(table.edFreeName->geometry(), QRect(32, 352, 121, 21));

            // The edit boxes in tab order, from the first focus onwards.
            const char* const order[] = {"edUsa",    "edItalia",   "edFrancia", "edGerm",
                                         "edSpagna", "edOlanda",   "edIngh",    "edGiappone",
                                         "edBelgio", "edSvizzera", "edFree",    "edFreeName",
                                         "edUsa"};
            QCOMPARE(QApplication::focusWidget(), table.edUsa);
            for (const char* name : order) {
                QCOMPARE(QApplication::focusWidget()->objectName(), QString(name));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
        });
    }

    void escapeLeavesTheTableOpen() {
        StartQuietly();
        WithTable([](TFormNazioni& table) {
            QTest::keyClick(table.edUsa, Qt::Key_Escape);
            QVERIFY(table.isVisible());
        });
        // The close that followed saved the rates.
        QCOMPARE(test::ReadFileBytes("nazioni.vlt"), std::string(kDefaultRates));
    }

    // --- Rates file ----------------------------------------------------------

    // The rows' green ticks read at 4.5:1 or more on the button face of light and
    // dark themes: measured on the drawn buttons, over every green pixel.
    void ticksReadWellInLightAndDarkThemes_data() { test::AddThemeRows(); }
    void ticksReadWellInLightAndDarkThemes() {
        QFETCH(QPalette, palette);
        const test::ThemePalette theme(palette);
        StartQuietly();
        WithTable([](TFormNazioni& table) {
            for (QToolButton* button : table.findChildren<QToolButton*>()) {
                const QImage grab = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
                int green = 0;
                double weakest = 21;
                for (int y = 0; y < grab.height(); ++y) {
                    for (int x = 0; x < grab.width(); ++x) {
                        const QColor pixel(grab.pixel(x, y));
                        if (pixel.green() > pixel.red() + 40 && pixel.green() > pixel.blue() + 40) {
                            ++green;
                            // The face beside the glyph, in the same row: styles
                            // shade button faces from top to bottom.
                            const QColor face(grab.pixel(3, y));
                            weakest = std::min(weakest, ContrastRatio(pixel, face));
                        }
                    }
                }
                QVERIFY2(green >= 20, qPrintable(button->objectName()));
                QVERIFY2(
                    weakest >= 4.5,
                    qPrintable(
                        QString("%1: %2:1").arg(button->objectName()).arg(weakest, 0, 'f', 2)));
            }
        });
    }

    void firstOpeningShowsDefaultsAndCloseWritesThem_data() {
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("file");
        QTest::newRow("comma") << "," << QString(kDefaultRates);
        QTest::newRow("point") << "." << QString(kDefaultRates).replace(',', '.');
    }

    void firstOpeningShowsDefaultsAndCloseWritesThem() {
        QFETCH(QString, decimal);
        QFETCH(QString, file);
        SetCurrentSeparators(Separators{decimal.toStdString(), "'"});
        StartQuietly();
        WithTable([&](TFormNazioni& table) {
            // Reported before the table was shown.
            QCOMPARE(messages->messages, std::vector<std::string>{kNotFound});
            QCOMPARE(Text(table.edItalia), ("1936" + decimal + "27").toStdString());
            QCOMPARE(Text(table.edGerm), ("1" + decimal + "95583").toStdString());
            QCOMPARE(Text(table.edFree), std::string("0"));
            QCOMPARE(Text(table.edFreeName), std::string());
        });
        QCOMPARE(test::ReadFileBytes("nazioni.vlt"), file.toStdString());
        QCOMPARE(messages->messages.size(), std::size_t{1});
        QVERIFY(messages->errors.empty());
    }

    void fileTextsAreShownAndTypedTextsSaved() {
        StartQuietly();
        test::WriteFileBytes("nazioni.vlt", "  1936,5 \r\n1,2\r\nabc");
        WithTable([](TFormNazioni& table) {
            QCOMPARE(Text(table.edItalia), std::string("  1936,5 "));
            QCOMPARE(Text(table.edUsa), std::string("1,2"));
            QCOMPARE(Text(table.edFrancia), std::string("abc"));
            // Missing lines empty the boxes, defaults included.
            QCOMPARE(Text(table.edGerm), std::string());
            QCOMPARE(Text(table.edFree), std::string());
            table.edGerm->setFocus();
            QTest::keyClicks(table.edGerm, "1,9");
            QTest::keyClicks(table.edFreeName, "Zloty");
        });
        QVERIFY(messages->messages.empty());
        QCOMPARE(
            test::ReadFileBytes("nazioni.vlt"),
            std::string("  1936,5 \r\n1,2\r\nabc\r\n1,9\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nZloty\r\n"));
        // Rates that were typed but never selected leave the main window alone.
        QCOMPARE(form->MoneyName, std::string());
        QVERIFY(!test::FileExists("money.vlt"));
    }

    void unwritableFileKeepsTypedTextsForTheNextOpening() {
        StartQuietly();
        test::WriteFileBytes("nazioni.vlt", kDefaultRates);
        QCOMPARE(chmod("nazioni.vlt", 0444), 0);
        WithTable([](TFormNazioni& table) {
            QCOMPARE(Text(table.edItalia), std::string("1936,27"));
            table.edItalia->setText("1900");
        });
        QCOMPARE(messages->messages, std::vector<std::string>{kNotFound});
        QCOMPARE(test::ReadFileBytes("nazioni.vlt"), std::string(kDefaultRates));

        // The next opening shows what was typed, and its close tries again.
        messages->Clear();
        WithTable([](TFormNazioni& table) {
            QCOMPARE(Text(table.edItalia), std::string("1900"));
            QCOMPARE(Text(table.edUsa), std::string("1,170"));
        });
        QCOMPARE(messages->messages, std::vector<std::string>{kNotFound});

        QCOMPARE(chmod("nazioni.vlt", 0644), 0);
        messages->Clear();
        WithTable([](TFormNazioni& table) { QCOMPARE(Text(table.edItalia), std::string("1900")); });
        QVERIFY(messages->messages.empty());
        const std::string saved = test::ReadFileBytes("nazioni.vlt");
        QCOMPARE(saved, "1900" + std::string(kDefaultRates).substr(7));

        // Once saved, the file is what the table shows again.
        test::WriteFileBytes("nazioni.vlt", "1\r\n");
        QCOMPARE(ShownTexts()[0], std::string("1"));
    }

    // A save that fails part-way (a full disk) is shown and the table stays
    // open with what was typed, leaving the file as it was; once there is room,
    // the next close saves it.
    void writeErrorKeepsTheTableOpen() {
        StartQuietly();
        test::WriteFileBytes("nazioni.vlt", kDefaultRates);
        WithTable([&](TFormNazioni& table) {
            table.edFreeName->setText("Zloty");
            for (int attempt = 0; attempt < 2; ++attempt) {
                test::FileSizeLimit limit(20);
                QVERIFY(!table.close());
                QVERIFY(table.isVisible());
                QCOMPARE(Text(table.edFreeName), std::string("Zloty"));
            }
            QCOMPARE(messages->errors, (std::vector<std::string>{"Disk full.", "Disk full."}));
            QCOMPARE(test::ReadFileBytes("nazioni.vlt"), std::string(kDefaultRates));
            QCOMPARE(std::distance(std::filesystem::directory_iterator("."),
                                   std::filesystem::directory_iterator()),
                     1);
            messages->Clear();
            QVERIFY(table.close());
        });
        QVERIFY(messages->errors.empty());
        QCOMPARE(test::ReadFileBytes("nazioni.vlt"),
                 std::string(kDefaultRates).substr(0, sizeof kDefaultRates - 3) + "Zloty\r\n");
    }

    // A rates file that exists but cannot be opened (a link that loops): the
    // table shows its defaults, and closing it leaves the link alone unless a
    // box was changed. A change is saved once the file can be written again.
    void unreadableFileIsKeptUnlessTheUserChangesABox() {
        StartQuietly();
        test::WriteFileBytes("saved.vlt", kDefaultRates);
        std::filesystem::create_symlink("nazioni.vlt", "nazioni.vlt");
        const auto entries = [] {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator("."))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            return names;
        };
        const std::vector<std::string> before = entries();

        QCOMPARE(ShownTexts(), DefaultRateTexts(","));
        QCOMPARE(messages->messages, std::vector<std::string>{kNotFound});
        QVERIFY(messages->errors.empty());
        QCOMPARE(entries(), before);
        QVERIFY(std::filesystem::is_symlink("nazioni.vlt"));

        // A box the user changed is what they asked for: the close saves it, and
        // while the file is still out of reach the texts wait for the next close.
        // A looping link is never written through, and once it is gone the
        // table makes a file.
        messages->Clear();
        WithTable([](TFormNazioni& table) { table.edSpagna->setText("166"); });
        QCOMPARE(messages->messages, (std::vector<std::string>{kNotFound, kNotFound}));
        QCOMPARE(entries(), before);
        std::filesystem::remove("nazioni.vlt");
        messages->Clear();
        QCOMPARE(ShownTexts()[4], std::string("166"));
        std::string expected = kDefaultRates;
        expected.replace(expected.find("166,386"), 7, "166");
        QCOMPARE(test::ReadFileBytes("nazioni.vlt"), expected);
    }

    // A read error part-way: the error box, the lines read before it shown, the
    // rest at their defaults, and the file left alone by the close.
    void readErrorPartWayKeepsTheLinesReadAndTheFile() {
        const std::string rates =
            "1111,11\r\n2,2\r\n3,3\r\n" + std::string(kDefaultRates).substr(22);
        StartQuietly();
        test::WriteFileBytes("nazioni.vlt", rates);
        RateTexts shown;
        {
            test::InjectedFileCalls calls;
            calls.readErrorAfter = std::string("1111,11\r\n2,2\r\n3").size();
            shown = ShownTexts();
        }
        QCOMPARE(messages->errors, std::vector<std::string>{"I/O error 5."});
        QVERIFY(messages->messages.empty());
        RateTexts expected = DefaultRateTexts(",");
        expected[0] = "1111,11";
        expected[1] = "2,2";
        QCOMPARE(shown, expected);
        QCOMPARE(test::ReadFileBytes("nazioni.vlt"), rates);
    }

    // A link to a system file out of the folder (/proc/self/mem, whose reads
    // fail with EIO) is neither read nor written through: the file counts as
    // one that cannot be opened, and the close leaves the link alone.
    void linkOutOfTheFolderIsLeftAlone() {
        StartQuietly();
        std::filesystem::create_symlink("/proc/self/mem", "nazioni.vlt");
        QCOMPARE(ShownTexts(), DefaultRateTexts(","));
        QVERIFY(messages->errors.empty());
        QCOMPARE(messages->messages, std::vector<std::string>{kNotFound});
        QVERIFY(std::filesystem::is_symlink("nazioni.vlt"));
        QCOMPARE(std::filesystem::read_symlink("nazioni.vlt").string(),
                 std::string("/proc/self/mem"));
    }

    // Lines that are not UTF-8, control characters from a hand-edited file, a
    // line longer than a box takes: shown as readable text, and written back
    // byte for byte unless the user changes the box.
    void bytesAreKeptUnlessTheBoxChanges() {
        const std::string longRate = std::string(40000, '1') + ",5";
        const std::string rates =
            "1936,27\r\n\x01"
            "1,170\t\r\n" +
            longRate + "\r\n1,95583\r\n" +
            "166,386\r\n2,203\r\n0,71\r\n130,960\r\n40,339\r\n1,61\r\n" +
            "7,5\xA0\r\nCorona \x9A\r\n";
        StartQuietly();
        test::WriteFileBytes("nazioni.vlt", rates);
        WithTable([](TFormNazioni& table) {
            QCOMPARE(table.edFreeName->text(), QString::fromUtf8("Corona \u0161"));
            QCOMPARE(table.edFree->text(), QString::fromUtf8("7,5\u00A0"));
        });
        QVERIFY(messages->messages.empty());
        QVERIFY(messages->errors.empty());
        QCOMPARE(test::ReadFileBytes("nazioni.vlt"), rates);

        // A box the user changed is saved as what it now shows.
        WithTable([](TFormNazioni& table) {
            table.edFreeName->setText(QString::fromUtf8("Corona \u017E"));
        });
        std::string expected = rates;
        expected.replace(expected.find("Corona \x9A"), 8, "Corona \xC5\xBE");
        QCOMPARE(test::ReadFileBytes("nazioni.vlt"), expected);
    }

    // A text that would not read back as one line never reaches the file, even
    // when set by the program rather than typed: the box keeps its first line
    // without control characters, and the close writes the twelve lines. (The
    // line writer's own refusal is the text file's last guard, tested there.)
    void textThatIsNotOneLineNeverReachesTheFile_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("CR LF after a rate") << "edItalia"
                                            << "1936,27\r\n"
                                            << "1936,27";
        QTest::newRow("LF in the free name") << "edFreeName"
                                             << "Zlo\nty"
                                             << "Zlo";
        QTest::newRow("Ctrl-Z in the free name") << "edFreeName"
                                                 << "Zloty\x1a"
                                                 << "Zloty";
    }
    void textThatIsNotOneLineNeverReachesTheFile() {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        StartQuietly();
        test::WriteFileBytes("nazioni.vlt", kDefaultRates);
        WithTable([&](TFormNazioni& table) {
            QLineEdit* edit = table.findChild<QLineEdit*>(box);
            edit->setText(text);
            QCOMPARE(edit->text(), kept);
        });
        QVERIFY(messages->errors.empty());
        RateTexts expected = DefaultRateTexts(",");
        expected[box == "edItalia" ? 0 : kFreeNameLine] = kept.toStdString();
        std::string bytes;
        for (const std::string& line : expected)
            bytes += line + "\r\n";
        QCOMPARE(test::ReadFileBytes("nazioni.vlt"), bytes);
    }

    // The program ending while the table is open: by the main window's close
    // (the tray menu's "Chiudi"), by a quit request, which asks the windows to
    // close, or by the event loops ending with no close at all.
    void quittingWhileOpenSavesTheRates_data() {
        QTest::addColumn<int>("end");
        QTest::newRow("main window closed") << 0;
        QTest::newRow("application quits") << 1;
        QTest::newRow("event loops end") << 2;
    }

    void quittingWhileOpenSavesTheRates() {
        QFETCH(int, end);
        StartQuietly();
        bool ran = false;
        test::RunTheProgram(
            form.get(), [&] { form->Nazioni1Click(); },
            [&] {
                ran = test::TypeIntoTheOpenTable();
                if (end == 0) {
                    form->close();
                } else if (end == 1) {
                    QCoreApplication::quit();
                } else {
                    QCoreApplication::exit(0);
                }
            });
        QVERIFY(ran);
        QCOMPARE(FormNazioni, nullptr);
        QCOMPARE(test::ReadFileBytes("nazioni.vlt"), test::WithTheTypedRate(kDefaultRates));
    }

    // The display server going away while the table is open: the save made
    // ready beforehand writes what a close would, run on another thread as Qt
    // may run it; once the table has closed, nothing is written.
    void displayLossSavesWhatACloseWould() {
        StartQuietly();
        std::string expected = kDefaultRates;
        expected.replace(expected.find("166,386"), 7, "166");
        WithTable([&](TFormNazioni& table) {
            table.edSpagna->setText("166");
            std::thread(DisplayLossWork::RunNow).join();
            QCOMPARE(test::ReadFileBytes("nazioni.vlt"), expected);
        });
        test::WriteFileBytes("nazioni.vlt", "kept\r\n");
        DisplayLossWork::RunNow();
        QCOMPARE(test::ReadFileBytes("nazioni.vlt"), std::string("kept\r\n"));
    }

    void modalToTheMainWindowOnly() {
        StartQuietly();
        CheckModalToTheMainWindowOnly("Nazioni1");
        QCOMPARE(FormNazioni, nullptr);
    }

    // --- Selection -----------------------------------------------------------

    void selectingARow_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("edit");
        QTest::newRow("Lira") << "Lira"
                              << "1936,27"
                              << "1936.27"
                              << "Flgitaly.ico"
                              << "edItalia";
        QTest::newRow("Dollaro") << "Dollaro"
                                 << "1,170"
                                 << "1.17"
                                 << "Flgusa02.ico"
                                 << "edUsa";
        QTest::newRow("FrancoF") << "FrancoF"
                                 << "6,559"
                                 << "6.559"
                                 << "Flgfran.ico"
                                 << "edFrancia";
        QTest::newRow("Marco") << "Marco"
                               << "1,95583"
                               << "1.95583"
                               << "Flggerm.ico"
                               << "edGerm";
        QTest::newRow("Peseta") << "Peseta"
                                << "166,386"
                                << "166.386"
                                << "Flgspain.ico"
                                << "edSpagna";
        QTest::newRow("FiorinoO") << "FiorinoO"
                                  << "2,203"
                                  << "2.203"
                                  << "Flgneth.ico"
                                  << "edOlanda";
        QTest::newRow("Sterlina") << "Sterlina"
                                  << "0,71"
                                  << "0.71"
                                  << "Flguk.ico"
                                  << "edIngh";
        QTest::newRow("Yen") << "Yen"
                             << "130,960"
                             << "130.96"
                             << "Flgjapan.ico"
                             << "edGiappone";
        QTest::newRow("FrancoB") << "FrancoB"
                                 << "40,339"
                                 << "40.339"
                                 << "Flgbelg.ico"
                                 << "edBelgio";
        QTest::newRow("FrancoS") << "FrancoS"
                                 << "1,61"
                                 << "1.61"
                                 << "Flgswitz.ico"
                                 << "edSvizzera";
        QTest::newRow("free row") << "Freedom"
                                  << "0"
                                  << "0"
                                  << "Free.ico"
                                  << "edFree";
    }

    // Each row with its default text, as on the first run.
    void selectingARow() {
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(QString, rate);
        QFETCH(QString, flag);
        QFETCH(QString, edit);
        CopyFlagFiles();
        StartQuietly();
        form->Decimals = 2;
        form->bandiera->move(0, 0);
        form->imEuro->move(0, 0);
        WithTable([&](TFormNazioni& table) {
            Select(table, button.toUtf8().constData());
            QCOMPARE(QApplication::focusWidget()->objectName(), edit);
            QVERIFY(table.isVisible());
        });
        QVERIFY(messages->errors.empty());
        // The free row's currency is named by the text under the table, empty here.
        const std::string name = button == "Freedom" ? "" : button.toStdString();
        QCOMPARE(form->MoneyName, name);
        QCOMPARE(Text(form->Label1), name);
        QVERIFY(form->Rate == ToReal48(Value(rate)));
        QCOMPARE(Text(form->Label3), text.toStdString());
        QCOMPARE(form->FlagFile, flag.toStdString());
        QVERIFY(!form->bandiera->pixmap().isNull());
        QCOMPARE(Text(form->sbConv), name + " -> Euro");
        QCOMPARE(Text(form->sbConv1), "Euro -> " + name);
        QCOMPARE(form->bandiera->pos(), QPoint(181, 112));
        QCOMPARE(form->imEuro->pos(), QPoint(235, 118));
        QCOMPARE(test::ReadFileBytes("money.vlt"),
                 SettingsBytes(name, Value(rate), 2, flag.toStdString()));
    }

    void freeRowShowsItsTypedNameAndASecondSelectionOverwrites() {
        CopyFlagFiles();
        StartQuietly();
        WithTable([&](TFormNazioni& table) {
            Select(table, "Dollaro");
            QCOMPARE(Text(form->Label1), std::string("Dollaro"));
            table.edFree->setText("4,3");
            table.edFreeName->setText("Zloty");
            Select(table, "Freedom");
        });
        QVERIFY(messages->errors.empty());
        QCOMPARE(form->MoneyName, std::string("Zloty"));
        QCOMPARE(Text(form->Label1), std::string("Zloty"));
        QCOMPARE(Text(form->Label3), std::string("4,3"));
        QCOMPARE(form->FlagFile, std::string("Free.ico"));
        QCOMPARE(Text(form->sbConv), std::string("Zloty -> Euro"));
        QCOMPARE(Text(form->sbConv1), std::string("Euro -> Zloty"));
        QCOMPARE(test::ReadFileBytes("money.vlt"), SettingsBytes("Zloty", 4.3L, 0, "Free.ico"));
    }

    void euroDirectionWritesTheNameIntoLabel2() {
        CopyFlagFiles();
        StartQuietly();
        WithTable([&](TFormNazioni& table) { Select(table, "Dollaro"); });
        QTest::mouseClick(form->sbConv1, Qt::LeftButton);
        QCOMPARE(Text(form->Label1), std::string("Euro"));
        QCOMPARE(form->bandiera->pos(), QPoint(235, 112));
        WithTable([&](TFormNazioni& table) { Select(table, "Lira"); });
        QCOMPARE(Text(form->Label1), std::string("Euro"));
        QCOMPARE(Text(form->Label2), std::string("Lira"));
        QCOMPARE(Text(form->sbConv), std::string("Lira -> Euro"));
        QCOMPARE(form->bandiera->pos(), QPoint(181, 112));
        QCOMPARE(form->imEuro->pos(), QPoint(235, 118));
    }

    void invalidRateChangesNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("not a number") << "abc"
                                      << "'abc' is not a valid floating point value.";
        QTest::newRow("empty") << ""
                               << "'' is not a valid floating point value.";
        QTest::newRow("other separator") << "1.17"
                                         << "'1.17' is not a valid floating point value.";
        QTest::newRow("too large") << "1E300"
                                   << "Floating point overflow.";
    }

    void invalidRateChangesNothing() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        CopyFlagFiles();
        StartQuietly();
        WithTable([&](TFormNazioni& table) { Select(table, "Lira"); });
        const std::string settings = test::ReadFileBytes("money.vlt");
        const Real48 rate = form->Rate;
        form->bandiera->move(235, 112);
        form->imEuro->move(181, 118);
        messages->Clear();

        WithTable([&](TFormNazioni& table) {
            table.edUsa->setText(text);
            table.edFreeName->setText("Zloty");
            Select(table, "Dollaro");
            QCOMPARE(messages->errors, std::vector<std::string>{error.toStdString()});
            // The box with the faulty text has the focus, and the table stays open.
            QCOMPARE(QApplication::focusWidget(), table.edUsa);
            QVERIFY(table.isVisible());
            table.edFree->setText(text);
            messages->Clear();
            Select(table, "Freedom");
            QCOMPARE(messages->errors, std::vector<std::string>{error.toStdString()});
        });
        QCOMPARE(form->MoneyName, std::string("Lira"));
        QCOMPARE(Text(form->Label1), std::string("Lira"));
        QVERIFY(form->Rate == rate);
        QCOMPARE(Text(form->Label3), std::string("1936,27"));
        QCOMPARE(form->FlagFile, std::string("Flgitaly.ico"));
        QCOMPARE(Text(form->sbConv), std::string("Lira -> Euro"));
        QCOMPARE(Text(form->sbConv1), std::string("Euro -> Lira"));
        QCOMPARE(form->bandiera->pos(), QPoint(235, 112));
        QCOMPARE(form->imEuro->pos(), QPoint(181, 118));
        QCOMPARE(test::ReadFileBytes("money.vlt"), settings);
    }

    void missingFlagFileIsReportedAndTheSelectionCompletes() {
        StartQuietly();
        form->bandiera->setPixmap(QPixmap(":/kovra/flags/Flgusa02.png"));
        WithTable([&](TFormNazioni& table) { Select(table, "Lira"); });
        QCOMPARE(messages->errors, std::vector<std::string>{"Cannot open file Flgitaly.ico."});
        QVERIFY(form->bandiera->pixmap().isNull());
        QCOMPARE(form->MoneyName, std::string("Lira"));
        QCOMPARE(form->FlagFile, std::string("Flgitaly.ico"));
        QCOMPARE(Text(form->sbConv), std::string("Lira -> Euro"));
        QCOMPARE(test::ReadFileBytes("money.vlt"),
                 SettingsBytes("Lira", 1936.27L, 0, "Flgitaly.ico"));
    }

    void unwritableSettingsFileIsReportedAndTheSelectionCompletes() {
        CopyFlagFiles();
        test::WriteFileBytes("money.vlt", "old\r\n");
        QCOMPARE(chmod("money.vlt", 0444), 0);
        StartQuietly();
        WithTable([&](TFormNazioni& table) { Select(table, "Yen"); });
        QVERIFY(messages->errors.empty());
        QCOMPARE(messages->messages,
                 (std::vector<std::string>{kNotFound, "File money.vlt non trovato"}));
        QCOMPARE(test::ReadFileBytes("money.vlt"), std::string("old\r\n"));
        QCOMPARE(form->MoneyName, std::string("Yen"));
        QCOMPARE(Text(form->sbConv1), std::string("Euro -> Yen"));
        QCOMPARE(form->imEuro->pos(), QPoint(235, 118));
    }

    // A save that fails part-way is reported once the window shows the whole
    // selection; the settings file keeps what it had.
    void settingsWriteErrorComesAfterTheWholeSelection() {
        CopyFlagFiles();
        StartQuietly();
        WithTable([&](TFormNazioni& table) {
            {
                test::FileSizeLimit limit(10);
                Select(table, "Peseta");
                QVERIFY(table.isVisible());
                // The rates file cannot be written either: the table stays open.
                QVERIFY(!table.close());
            }
            QCOMPARE(messages->errors, (std::vector<std::string>{"Disk full.", "Disk full."}));
        });
        QCOMPARE(form->MoneyName, std::string("Peseta"));
        QCOMPARE(Text(form->Label1), std::string("Peseta"));
        QCOMPARE(Text(form->Label3), std::string("166,386"));
        QVERIFY(!form->bandiera->pixmap().isNull());
        QCOMPARE(Text(form->sbConv), std::string("Peseta -> Euro"));
        QCOMPARE(Text(form->sbConv1), std::string("Euro -> Peseta"));
        QCOMPARE(form->bandiera->pos(), QPoint(181, 112));
        QCOMPARE(form->imEuro->pos(), QPoint(235, 118));
        QVERIFY(!test::FileExists("money.vlt"));
        // What the table held was saved by the close once there was room.
        QCOMPARE(test::ReadFileBytes("nazioni.vlt"), std::string(kDefaultRates));
    }
};

}  // namespace kovra

QTEST_MAIN(kovra::NazioniTest)
#include "nazioni_test.moc"
