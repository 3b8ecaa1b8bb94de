// SPDX-License-Identifier: GPL-3.0-or-later
// The "Info" command of the main window: it hands "ReadMe.txt" to the shell and,
// when the shell could not show it, says so in a plain message.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "app/main.h"
#include "platform/shell_execute.h"
#include "tests/support/form_fixture.h"
#include "tests/support/recording_shell_executor.h"

namespace kovra {

class InfoCommandTest : public QObject, test::FormFixture {
    Q_OBJECT

private slots:
    void init() {
        SetUp();
        StartQuietly();
    }
    void cleanup() { TearDown(); }

    void handsTheReadMeToTheShell_data() {
        QTest::addColumn<qintptr>("result");
        QTest::addColumn<QString>("message");  // empty: none
        QTest::newRow("opened") << qintptr{SE_OK} << "";
        QTest::newRow("file not found") << qintptr{SE_ERR_FNF} << "File ReadMe.txt non trovato";
        QTest::newRow("no association")
            << qintptr{SE_ERR_NOASSOC} << "Impossibile aprire ReadMe.txt";
        QTest::newRow("any other error") << qintptr{0} << "Impossibile aprire ReadMe.txt";
    }

    void handsTheReadMeToTheShell() {
        QFETCH(qintptr, result);
        QFETCH(QString, message);
        test::RecordingShellExecutor shell(result);

        Choose("Info2");

        QCOMPARE(shell.calls.size(), std::size_t{1});
        const auto& call = shell.calls[0];
        QVERIFY(!call.operation.has_value());
        QCOMPARE(call.file, std::optional<std::string>("ReadMe.txt"));
        QCOMPARE(call.parameters, std::optional<std::string>(""));
        QCOMPARE(call.directory, std::optional<std::string>(""));
        QCOMPARE(call.showCommand, SW_SHOW);
        const std::vector<std::string> said = message.isEmpty()
                                                  ? std::vector<std::string>{}
                                                  : std::vector<std::string>{message.toStdString()};
        QCOMPARE(messages->messages, said);
        QVERIFY(messages->errors.empty());
        QVERIFY(form->isVisible());
    }

    // With the desktop's own shell and no read-me in the working directory,
    // nothing is opened, the user is told, and the window is as it was.
    void missingReadMeIsReported() {
        const QStringList before = Texts();
        Choose("Info2");
        QCoreApplication::processEvents();
        QCOMPARE(messages->messages, std::vector<std::string>{"File ReadMe.txt non trovato"});
        QVERIFY(messages->errors.empty());
        QCOMPARE(Texts(), before);
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget* w) { return w->isVisible(); }),
                 1);
    }

private:
    // What the window shows: the displays, the labels and the window caption.
    QStringList Texts() const {
        QStringList texts{form->windowTitle()};
        for (const QLabel* label : form->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    }
};

}  // namespace kovra

QTEST_MAIN(kovra::InfoCommandTest)
#include "info_command_test.moc"
