// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's "open this file" through xdg-open: its result says what the
// launcher reported, the file's name reaches it as one argument and is never read
// as a command. A script of the test's own stands in for xdg-open on the PATH.

#include <QFile>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/shell_execute.h"
#include "tests/support/work_dir.h"

namespace kovra {

class ShellExecuteTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempWorkDir> dir;
    QByteArray path;

    // Puts an xdg-open on the PATH that records its arguments, one per line
    // after their count, in "args" beside it and then runs body.
    void FakeXdgOpen(const std::string& body) {
        std::filesystem::create_directory("bin");
        test::WriteFileBytes(
            "bin/xdg-open",
            "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"${0%/*}/args\"\n" + body + "\n");
        std::filesystem::permissions("bin/xdg-open", std::filesystem::perms::owner_all);
    }

    std::intptr_t Open(const char* file) { return ShellExecute(0, nullptr, file, "", "", 5); }

private slots:
    void init() {
        dir = std::make_unique<test::TempWorkDir>();
        path = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(dir->Path() + "/bin"));
        test::WriteFileBytes("ReadMe.txt", "read me\n");
    }
    void cleanup() {
        qputenv("PATH", path);
        dir.reset();
    }

    // xdg-open's exit status tells what happened: 0 shown, 2 no such file,
    // anything else (no program for the file, the program failed, bad use, a
    // crash) nothing could show it.
    void resultIsWhatTheLauncherReports_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<qintptr>("result");
        QTest::newRow("opened") << "exit 0" << qintptr{SE_OK};
        QTest::newRow("file missing") << "exit 2" << qintptr{SE_ERR_FNF};
        QTest::newRow("no program for the file") << "exit 3" << qintptr{SE_ERR_NOASSOC};
        QTest::newRow("the program failed") << "exit 4" << qintptr{SE_ERR_NOASSOC};
        QTest::newRow("bad use") << "exit 1" << qintptr{SE_ERR_NOASSOC};
        QTest::newRow("killed") << "kill -KILL $$" << qintptr{SE_ERR_NOASSOC};
    }
    void resultIsWhatTheLauncherReports() {
        QFETCH(QString, body);
        QFETCH(qintptr, result);
        FakeXdgOpen(body.toStdString());
        QCOMPARE(qintptr{Open("ReadMe.txt")}, result);
        QCOMPARE(test::ReadFileBytes("bin/args"), "1\n" + dir->Path() + "/ReadMe.txt\n");
    }

    void noLauncherOpensNothing() { QCOMPARE(Open("ReadMe.txt"), SE_ERR_NOASSOC); }

    // A launcher in the working directory, or in a folder under it, is never run,
    // whichever relative PATH entry names it ("." and an empty entry both mean
    // the working directory); one in an absolute folder further on is, and the
    // programs it runs are looked up in the absolute folders alone.
    void relativePathEntriesAreNotSearched_data() {
        QTest::addColumn<QString>("path");  // "ABS" stands for the trusted folder
        QTest::addColumn<qintptr>("result");
        QTest::newRow("dot") << "." << qintptr{SE_ERR_NOASSOC};
        QTest::newRow("empty PATH") << "" << qintptr{SE_ERR_NOASSOC};
        QTest::newRow("empty entries") << ":" << qintptr{SE_ERR_NOASSOC};
        QTest::newRow("relative folder") << "bin" << qintptr{SE_ERR_NOASSOC};
        QTest::newRow("relative before absolute") << ".:bin::./bin:ABS:" << qintptr{SE_OK};
    }
    void relativePathEntriesAreNotSearched() {
        QFETCH(QString, path);
        QFETCH(qintptr, result);
        const std::string planted = "#!/bin/sh\ntouch '" + dir->Path() + "/planted-ran'\n";
        for (const char* where : {"xdg-open", "bin/xdg-open"}) {
            std::filesystem::create_directories("bin");
            test::WriteFileBytes(where, planted);
            std::filesystem::permissions(where, std::filesystem::perms::owner_all);
        }
        const std::string trusted = dir->Path() + "/trusted";
        std::filesystem::create_directory(trusted);
        test::WriteFileBytes(trusted + "/xdg-open",
                             "#!/bin/sh\necho \"$PATH\" > \"${0%/*}/path\"\n");
        std::filesystem::permissions(trusted + "/xdg-open", std::filesystem::perms::owner_all);
        qputenv("PATH", path.replace("ABS", QString::fromStdString(trusted)).toLocal8Bit());

        QCOMPARE(qintptr{Open("ReadMe.txt")}, result);
        QVERIFY(!test::FileExists("planted-ran"));
        if (result == SE_OK)
            QCOMPARE(test::ReadFileBytes(trusted + "/path"), trusted + "\n");
    }

    // A missing file is reported without asking the launcher.
    void missingFileIsNotHandedOver() {
        FakeXdgOpen("exit 0");
        QCOMPARE(Open("Missing.txt"), SE_ERR_FNF);
        QVERIFY(!test::FileExists("bin/args"));
    }

    // The name goes to xdg-open whole, as an absolute path: no shell reads it and
    // it is never taken for an option.
    void nameReachesTheLauncherAsItIs() {
        const std::string name = "-x $(touch pwned); 'a' \"b\" `c` | d & e.txt";
        test::WriteFileBytes(name, "text");
        FakeXdgOpen("exit 0");
        QCOMPARE(Open(name.c_str()), SE_OK);
        QCOMPARE(test::ReadFileBytes("bin/args"), "1\n" + dir->Path() + "/" + name + "\n");
        QVERIFY(!test::FileExists("pwned"));
    }

    // The generic launcher runs the program that shows the file and returns only
    // when it ends: still running after the wait, the file is being shown.
    void launcherStillRunningHasOpenedTheFile() {
        FakeXdgOpen("exec /bin/sleep 60");
        QCOMPARE(Open("ReadMe.txt"), SE_OK);
    }

    // While the launcher decides, the program does not freeze: its timers and
    // events (painting, the tray icon) keep running.
    void programKeepsRunningWhileTheLauncherDecides() {
        FakeXdgOpen("/bin/sleep 1; exit 3");
        bool timerRan = false;
        QTimer::singleShot(100, [&timerRan] { timerRan = true; });
        QCOMPARE(Open("ReadMe.txt"), SE_ERR_NOASSOC);
        QVERIFY(timerRan);
    }
};

}  // namespace kovra

QTEST_MAIN(kovra::ShellExecuteTest)
#include "shell_execute_test.moc"
