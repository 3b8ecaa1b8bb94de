// SPDX-License-Identifier: GPL-3.0-or-later
// The "Info" command of the main window: it hands "ReadMe.txt" to the shell and
// says nothing of its own, whatever the shell answers.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>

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
        QTest::newRow("opened") << qintptr{SE_OK};
        QTest::newRow("file not found") << qintptr{SE_ERR_FNF};
        QTest::newRow("no association") << qintptr{SE_ERR_NOASSOC};
    }

    void handsTheReadMeToTheShell() {
        QFETCH(qintptr, result);
        test::RecordingShellExecutor shell(result);

        Choose("Info2");

        QCOMPARE(shell.calls.size(), std::size_t{1});
        const auto& call = shell.calls[0];
        QVERIFY(!call.operation.has_value());
        QCOMPARE(call.file, std::optional<std::string>("ReadMe.txt"));
        QCOMPARE(call.parameters, std::optional<std::string>(""));
        QCOMPARE(call.directory, std::optional<std::string>(""));
        QCOMPARE(call.showCommand, SW_SHOW);
        QVERIFY(messages->messages.empty());
        QVERIFY(messages->errors.empty());
        QVERIFY(form->isVisible());
    }

    // With the desktop's own shell and no read-me in the working directory,
    // nothing is opened and nothing is said.
    void missingReadMeSaysNothing() {
        const QStringList before = Texts();
        Choose("Info2");
        QCoreApplication::processEvents();
        QVERIFY(messages->messages.empty());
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
