// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/close_on_signals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <memory>
#include <stdexcept>

#include "app/main.h"
#include "nazioni/nazioni.h"
#include "platform/application.h"
#include "tests/support/form_fixture.h"
#include "tests/support/recording_messages.h"
#include "tests/support/work_dir.h"
#include "tests/support/worked_example.h"

namespace kovra {

namespace {

// A window that counts the close events it receives.
class CountingWindow : public QWidget {
public:
    int closeEvents = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closeEvents;
        QWidget::closeEvent(event);
    }
};

volatile std::sig_atomic_t customHandlerCalls = 0;
extern "C" void CustomHandler(int) {
    customHandlerCalls = customHandlerCalls + 1;
}

void (*CurrentHandler(int signalNumber))(int) {
    struct sigaction current {};
    sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

}  // namespace

class CloseOnSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Application().SetTitle("Kovra"); }

    void signalClosesTheWindow_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("SIGTERM") << SIGTERM << false;
        QTest::newRow("SIGINT") << SIGINT << false;
        QTest::newRow("SIGHUP") << SIGHUP << false;
        // In tray mode the main window is hidden; a logout still ends the program.
        QTest::newRow("SIGTERM, window hidden") << SIGTERM << true;
    }
    void signalClosesTheWindow() {
        QFETCH(int, signalNumber);
        QFETCH(bool, hidden);
        CountingWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (hidden)
            window.hide();
        CloseOnSignals closer;
        closer.SetWindow(&window);
        QSignalSpy received(&closer, &CloseOnSignals::received);

        std::raise(signalNumber);
        QTRY_COMPARE(window.closeEvents, 1);
        QVERIFY(!window.isVisible());
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toInt(), signalNumber);
    }

    // While the main window is still being created, a message box may be up (the
    // settings file missing at start): the signal closes the box, so the creation
    // ends, and then closes the window as soon as it is known.
    void signalBeforeTheWindowClosesTheModalBoxThenTheWindow() {
        CloseOnSignals closer;
        QMessageBox box(QMessageBox::NoIcon, "Kovra", "File money.vlt non trovato",
                        QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        std::raise(SIGTERM);
        QTRY_VERIFY(!box.isVisible());

        CountingWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        closer.SetWindow(&window);
        QCOMPARE(window.closeEvents, 0);  // closed from the message loop, not inside SetWindow
        QTRY_COMPARE(window.closeEvents, 1);
        QVERIFY(!window.isVisible());
    }

    void destructorPutsThePreviousHandlersBack() {
        struct sigaction custom {};
        custom.sa_handler = CustomHandler;
        struct sigaction saved {};
        sigaction(SIGTERM, &custom, &saved);
        {
            CloseOnSignals closer({SIGTERM});
            QVERIFY(CurrentHandler(SIGTERM) != CustomHandler);
            // One pipe serves the process: a second instance is refused.
            QVERIFY_THROWS_EXCEPTION(std::logic_error, CloseOnSignals({SIGINT}));
        }
        QVERIFY(CurrentHandler(SIGTERM) == CustomHandler);
        std::raise(SIGTERM);
        QCOMPARE(int(customHandlerCalls), 1);
        sigaction(SIGTERM, &saved, nullptr);

        // A new instance works again once the first is gone.
        CloseOnSignals again({SIGTERM});
        CountingWindow window;
        window.show();
        again.SetWindow(&window);
        std::raise(SIGTERM);
        QTRY_COMPARE(window.closeEvents, 1);
    }

    // A signal while the currency table is open ends the program as the title
    // bar would: the table closes first and saves its rates, then the main
    // window closes and the message loop ends. SIGHUP, sent when the terminal or
    // the remote login the program was started from goes away, is one of them.
    void signalWithTheCurrencyTableOpenSavesItsRatesAndEnds_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalWithTheCurrencyTableOpenSavesItsRatesAndEnds() {
        QFETCH(int, signalNumber);
        test::TempWorkDir dir;
        test::RecordingMessages messages;
        const std::string rates =
            "1936,27\r\n1,170\r\n6,559\r\n1,95583\r\n166,386\r\n2,203\r\n0,71\r\n"
            "130,960\r\n40,339\r\n1,61\r\n0\r\n\r\n";
        test::WriteFileBytes("nazioni.vlt", rates);

        auto form = std::make_unique<TForm1>();
        CloseOnSignals closer;  // the program's set of signals
        closer.SetWindow(form.get());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        bool typed = false;
        // Returns once the main window has closed.
        test::RunTheProgram(
            form.get(), [&] { form->Nazioni1Click(); },
            [&] {
                typed = test::TypeIntoTheOpenTable();
                std::raise(signalNumber);
            });

        QVERIFY(typed);
        QCOMPARE(FormNazioni, nullptr);
        QVERIFY(!form->isVisible());
        QCOMPARE(test::ReadFileBytes("nazioni.vlt"), test::WithTheTypedRate(rates));
        QVERIFY(messages.errors.empty());
    }

    // The main window closes as its title bar's close button closes it: the
    // settings are not saved, and no message is shown.
    void mainWindowClosesWithoutSavingTheSettings() {
        test::TempWorkDir dir;
        test::RecordingMessages messages;
        test::CopyFlagFiles();
        const std::string settings = test::kWorkedExample;
        test::WriteFileBytes("money.vlt", settings);

        auto form = std::make_unique<TForm1>();
        CloseOnSignals closer;
        closer.SetWindow(form.get());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->UpDown1->setValue(4);  // changes Decimals, which an "&Exit" would save
        QCOMPARE(int(form->Decimals), 4);

        std::raise(SIGTERM);
        QTRY_VERIFY(!form->isVisible());
        QCOMPARE(test::ReadFileBytes("money.vlt"), settings);
        QVERIFY(messages.messages.empty());
        QVERIFY(messages.errors.empty());
    }
};

}  // namespace kovra

QTEST_MAIN(kovra::CloseOnSignalsTest)
#include "close_on_signals_test.moc"
