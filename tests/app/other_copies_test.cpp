// SPDX-License-Identifier: GPL-3.0-or-later
// The program beside other copies of itself that save the same data files: a
// save that meets another copy's save waits for it under the busy cursor and
// then keeps both changes; a file held for longer than a save waits is reported
// and what could not be saved is saved as the program ends, however it ends;
// a table or a start during another copy's save reads the file as it is; and a
// choice is saved even when it repeats the one this run saved last. The other
// copy is data_file_process, which saves as the program does, on a disk whose
// flushes are slowed down.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <csignal>
#include <set>
#include <string>

#include "app/main.h"
#include "app/settings.h"
#include "nazioni/nazioni.h"
#include "platform/application.h"
#include "platform/close_on_signals.h"
#include "platform/save_wait_cursor.h"
#include "tests/support/data_file_process.h"
#include "tests/support/form_fixture.h"
#include "tests/support/short_lock_wait.h"
#include "tests/support/worked_example.h"

namespace kovra {

namespace {

const char kRates[] =
    "1936,27\r\n1,05\r\n6,559\r\n1,95583\r\n166,386\r\n2,203\r\n0,71\r\n130,960\r\n"
    "40,339\r\n1,61\r\n0\r\n\r\n";

// The busy cursor's shapes seen while a save waited.
class RecordingWaitCursor : public SaveWaitCursor {
public:
    void Pausing() override {
        if (const QCursor* cursor = QGuiApplication::overrideCursor())
            shapes.insert(cursor->shape());
    }
    std::set<Qt::CursorShape> shapes;
};

// The other copy, started on a slow disk with the data files loaded.
void StartSaving(test::DataFileProcess& other, const std::string& what) {
    QCOMPARE(other.Ask("slow-sync 1000"), std::string("ok"));
    QCOMPARE(other.Ask("load-settings"), std::string("loaded"));
    QCOMPARE(other.Ask("load-rates"), std::string("loaded"));
    if (what == "rates") {
        QCOMPARE(other.Ask("set-rate 7 140"), std::string("ok"));
        other.Send("save-rates");
    } else {
        QCOMPARE(other.Ask("choose Yen"), std::string("ok"));
        other.Send("save-choice");
    }
    // It holds the file's lock while its flush takes its second.
    QVERIFY(test::WaitUntilSaving(what == "rates" ? kRatesFileName : kSettingsFileName));
}

void Select(TFormNazioni& table, const char* button) {
    QTest::mouseClick(table.findChild<QToolButton*>(button), Qt::LeftButton);
}

// Holds a data file's lock as another copy's save does, until closed.
class HeldLock {
public:
    explicit HeldLock(const char* name) : fd_(open(name, O_RDONLY | O_CLOEXEC)) {
        QVERIFY(flock(fd_, LOCK_EX) == 0);
    }
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    void Release() {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

}  // namespace

class OtherCopiesTest : public QObject, test::FormFixture {
    Q_OBJECT

    void StartWithFiles() {
        test::WriteFileBytes("nazioni.vlt", kRates);
        StartWithTheLira();
    }

private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // The other copy is saving a file when this one saves it too: this save
    // waits under the busy cursor, then writes its change over the other's.
    void aSaveWaitsForAnotherCopysSave_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("a choice, money.vlt") << "settings";
        QTest::newRow("a close of the table, nazioni.vlt") << "rates";
    }
    void aSaveWaitsForAnotherCopysSave() {
        QFETCH(QString, file);
        StartWithFiles();
        RecordingWaitCursor cursor;
        test::DataFileProcess other;
        const std::string what = file.toStdString();
        WithTable([&](TFormNazioni& table) {
            StartSaving(other, what);
            if (QTest::currentTestFailed())
                return;
            if (what == "settings") {
                Select(table, "Dollaro");
            } else {
                table.edSpagna->setText("166");
            }
        });
        QCOMPARE(other.Answer(), std::string("saved"));
        QVERIFY(messages->messages.empty());
        QVERIFY(messages->errors.empty());
        QCOMPARE(cursor.shapes, std::set<Qt::CursorShape>{Qt::WaitCursor});
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        const std::string rates = test::ReadFileBytes("nazioni.vlt");
        if (what == "settings") {
            QVERIFY(test::ReadFileBytes("money.vlt").starts_with("Dollaro\r\n"));
        } else {
            QVERIFY(rates.find("\r\n166\r\n") != std::string::npos);
            QVERIFY(rates.find("\r\n140\r\n") != std::string::npos);
        }
    }

    // Both files held for longer than a save waits: each save is reported, and
    // the choice and the typed rate are saved as the program ends.
    void whatALockKeptOutIsSavedAtTheEnd_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("&Exit") << "exit";
        QTest::newRow("Chiudi") << "chiudi";
        QTest::newRow("the title bar") << "close";
        QTest::newRow("SIGTERM") << "sigterm";
    }
    void whatALockKeptOutIsSavedAtTheEnd() {
        QFETCH(QString, end);
        StartWithFiles();
        test::ShortLockWait wait;
        CloseOnSignals closeOnSignals;
        closeOnSignals.SetWindow(form.get());
        {
            HeldLock settings("money.vlt");
            HeldLock rates("nazioni.vlt");
            WithTable([&](TFormNazioni& table) {
                Select(table, "Dollaro");
                table.edSpagna->setText("166");
            });
            QCOMPARE(messages->messages,
                     (std::vector<std::string>{kSettingsNotFound, kRatesNotFound}));
            QCOMPARE(test::ReadFileBytes("money.vlt"), std::string(test::kWorkedExample));
            QCOMPARE(test::ReadFileBytes("nazioni.vlt"), std::string(kRates));
        }
        messages->Clear();
        if (end == "exit") {
            Guarded([this] { form->Exit1Click(); });
        } else if (end == "chiudi") {
            Guarded([this] { form->Chiudi1Click(); });
        } else if (end == "close") {
            form->close();
        } else {
            std::raise(SIGTERM);
        }
        QTRY_VERIFY(!form->isVisible());
        QVERIFY(messages->messages.empty());
        QVERIFY(messages->errors.empty());
        QVERIFY(test::ReadFileBytes("money.vlt").starts_with("Dollaro\r\n"));
        QVERIFY(test::ReadFileBytes("nazioni.vlt").find("\r\n166\r\n") != std::string::npos);
    }

    // A lock still held at the end: the end tries once more, reports it, and
    // the program ends all the same.
    void aLockStillHeldAtTheEndIsReported() {
        StartWithFiles();
        test::ShortLockWait wait;
        HeldLock settings("money.vlt");
        WithTable([&](TFormNazioni& table) { Select(table, "Dollaro"); });
        messages->Clear();
        Guarded([this] { form->Chiudi1Click(); });
        QVERIFY(!form->isVisible());
        QCOMPARE(messages->messages, std::vector<std::string>{kSettingsNotFound});
        QCOMPARE(test::ReadFileBytes("money.vlt"), std::string(test::kWorkedExample));
    }

    // A table opened, or the program started, while another copy saves the
    // file shows the file as it is, not the built-in values.
    void readingDuringAnotherCopysSaveShowsTheFile_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("the table, nazioni.vlt") << "rates";
        QTest::newRow("the start, money.vlt") << "settings";
    }
    void readingDuringAnotherCopysSaveShowsTheFile() {
        QFETCH(QString, file);
        const std::string what = file.toStdString();
        test::CopyFlagFiles();
        test::WriteFileBytes("money.vlt", test::kWorkedExample);
        test::WriteFileBytes("nazioni.vlt", kRates);
        test::DataFileProcess other;
        if (what == "settings") {
            StartSaving(other, what);
            Start();
            QCOMPARE(form->MoneyName, std::string("Lira"));
            QCOMPARE(int(form->Decimals), 2);
        } else {
            Start();
            StartSaving(other, what);
            WithTable([](TFormNazioni& table) {
                QCOMPARE(test::Text(table.edUsa), std::string("1,05"));
                QCOMPARE(test::Text(table.edGiappone), std::string("130,960"));
            });
        }
        QCOMPARE(other.Answer(), std::string("saved"));
        QVERIFY(messages->messages.empty());
        QVERIFY(messages->errors.empty());
    }

    // Choosing again the currency this run saved last, after another copy
    // chose another one, is saved; "&Exit" with nothing changed since leaves a
    // newer choice of the other copy alone.
    void aRepeatedChoiceIsSaved() {
        StartWithFiles();
        test::DataFileProcess other;
        QCOMPARE(other.Ask("load-settings"), std::string("loaded"));
        WithTable([&](TFormNazioni& table) {
            Select(table, "Dollaro");
            QCOMPARE(other.Ask("choose Yen"), std::string("ok"));
            QCOMPARE(other.Ask("save-choice"), std::string("saved"));
            Select(table, "Dollaro");
        });
        QVERIFY(test::ReadFileBytes("money.vlt").starts_with("Dollaro\r\n"));
        QCOMPARE(other.Ask("choose Marco"), std::string("ok"));
        QCOMPARE(other.Ask("save-choice"), std::string("saved"));
        Guarded([this] { form->Exit1Click(); });
        QVERIFY(test::ReadFileBytes("money.vlt").starts_with("Marco\r\n"));
        QVERIFY(messages->messages.empty());
    }
};

}  // namespace kovra

QTEST_MAIN(kovra::OtherCopiesTest)
#include "other_copies_test.moc"
