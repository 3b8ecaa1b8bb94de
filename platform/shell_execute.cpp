// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell_execute.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>
#include <cstring>

#include "platform/replaceable.h"

namespace kovra {

namespace {

// How long the desktop's launcher may take to say whether it could open a file.
// Launchers of desktop environments answer once the program has started; the
// generic one runs the program and answers only when it ends, so a launcher
// still running after this long is showing the file.
constexpr int kLauncherAnswerMs = 5000;

// xdg-open's exit code for a file that is not there; 0 is success, and every
// other code means that nothing could open the file.
constexpr int kXdgOpenFileMissing = 2;

// The absolute folders of PATH, in order. A relative entry (".", an empty one,
// "bin") names the working directory or a folder under it, which holds whatever
// files happen to be there: no program is ever looked up in one.
QStringList AbsoluteSearchPath() {
    QStringList folders;
    const QString path = QProcessEnvironment::systemEnvironment().value("PATH");
    for (const QString& folder : path.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders << folder;
    }
    return folders;
}

// Opens documents with the program the desktop associates with them, through
// the freedesktop launcher xdg-open.
class DesktopShellExecutor : public ShellExecutor {
public:
    std::intptr_t Execute(HWND, const char* operation, const char* file, const char*,
                          const char* directory, int) override {
        if (operation != nullptr && std::strcmp(operation, "open") != 0)
            return SE_ERR_NOASSOC;
        if (file == nullptr || *file == '\0')
            return SE_ERR_FNF;

        const QDir base =
            directory == nullptr || *directory == '\0'
                ? QDir::current()
                : QDir(QDir::current().absoluteFilePath(QString::fromLocal8Bit(directory)));
        const QFileInfo target(base.absoluteFilePath(QString::fromLocal8Bit(file)));
        if (!target.exists())
            return SE_ERR_FNF;
        return Launch(target.absoluteFilePath());
    }

private:
    // Runs xdg-open on the absolute path, its one argument: no shell reads it and,
    // starting with "/", it is never taken for an option. The launcher is looked
    // up in the absolute folders of PATH only, and it gets those folders alone as
    // its PATH for the programs it runs in turn; none there: nothing can open
    // the file.
    static std::intptr_t Launch(const QString& path) {
        const QStringList folders = AbsoluteSearchPath();
        const QString program = QStandardPaths::findExecutable("xdg-open", folders);
        if (program.isEmpty())
            return SE_ERR_NOASSOC;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", folders.join(QDir::listSeparator()));
        auto* launcher = new QProcess(QCoreApplication::instance());
        launcher->setProgram(program);
        launcher->setProcessEnvironment(environment);
        launcher->setArguments({path});
        // Nothing to read from us; what it reports goes to our error output.
        launcher->setStandardInputFile(QProcess::nullDevice());
        launcher->setStandardOutputFile(QProcess::nullDevice());
        launcher->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!AwaitAnswer(*launcher)) {
            // Left to run; freed when it ends, or with the application object.
            QObject::connect(launcher, &QProcess::finished, launcher, &QObject::deleteLater);
            return SE_OK;
        }
        const bool exited = launcher->error() != QProcess::FailedToStart &&
                            launcher->exitStatus() == QProcess::NormalExit;
        const int code = exited ? launcher->exitCode() : -1;
        delete launcher;
        switch (code) {
            case 0:
                return SE_OK;
            case kXdgOpenFileMissing:
                return SE_ERR_FNF;
            default:  // no launcher, no program for the file, or the program failed
                return SE_ERR_NOASSOC;
        }
    }

    // Starts the launcher and waits for it to end, at most kLauncherAnswerMs;
    // whether it has ended. The windows keep painting and the tray icon keeps
    // answering meanwhile; what the user types or clicks waits until the answer
    // is in, under a busy cursor.
    static bool AwaitAnswer(QProcess& launcher) {
        QEventLoop wait;
        QObject::connect(&launcher, &QProcess::finished, &wait, &QEventLoop::quit);
        QObject::connect(&launcher, &QProcess::errorOccurred, &wait,
                         [&wait](QProcess::ProcessError error) {
                             if (error == QProcess::FailedToStart)
                                 wait.quit();
                         });
        QTimer::singleShot(kLauncherAnswerMs, &wait, &QEventLoop::quit);
        launcher.start();
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        if (launcher.state() != QProcess::NotRunning)
            wait.exec(QEventLoop::ExcludeUserInputEvents);
        QGuiApplication::restoreOverrideCursor();
        return launcher.state() == QProcess::NotRunning;
    }
};

Replaceable<ShellExecutor>& Executor() {
    static DesktopShellExecutor desktop;
    static Replaceable<ShellExecutor> executor(desktop);
    return executor;
}

}  // namespace

ShellExecutor* SetShellExecutor(ShellExecutor* executor) {
    return Executor().Replace(executor);
}

std::intptr_t ShellExecute(HWND owner, const char* operation, const char* file,
                           const char* parameters, const char* directory, int showCommand) {
    return Executor()->Execute(owner, operation, file, parameters, directory, showCommand);
}

}  // namespace kovra
