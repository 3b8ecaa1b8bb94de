// SPDX-License-Identifier: GPL-3.0-or-later
// The "Info" command of the main window: it hands "ReadMe.txt" to the shell and
// says nothing of its own, whatever the shell answers.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <memory>

#include "app/main.h"
#include "platform/application.h"
#include "platform/shell_execute.h"
#include "shellopen/recording_shell_executor.h"
#include "support/recording_messages.h"
#include "support/work_dir.h"

namespace kovra {

class InfoCommandTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempWorkDir> dir;
    std::unique_ptr<test::RecordingMessages> messages;
    std::unique_ptr<TForm1> form;

private slots:
    void initTestCase() { Application().SetTitle("Kovra"); }

    void init() {
        dir = std::make_unique<test::TempWorkDir>();
        messages = std::make_unique<test::RecordingMessages>();
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        messages->Clear();  // the start-up's own messages are not ours
    }

    void cleanup() {
        form.reset();
        messages.reset();
        dir.reset();
    }

    void handsTheReadMeToTheShell_data() {
        QTest::addColumn<qintptr>("result");
        QTest::newRow("opened") << qintptr{SE_OK};
        QTest::newRow("file not found") << qintptr{SE_ERR_FNF};
        QTest::newRow("no association") << qintptr{SE_ERR_NOASSOC};
    }

    void handsTheReadMeToTheShell() {
        QFETCH(qintptr, result);
        test::RecordingShellExecutor shell(result);

        form->findChild<QAction*>("Info2")->trigger();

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
        form->findChild<QAction*>("Info2")->trigger();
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
